/*
 * Checks what a report is asked for before any statement runs. The checks return the message to
 * show, or nothing when the request holds, and stop at the first problem found. requestProblem
 * goes through a whole request and leaves the order and length of a trend's range to
 * trendRangeProblem, which the range dialog calls too, so both refuse the same ranges.
 */
#include "report/parameters.h"

#include <QLocale>

#include <cmath>

namespace report
{

bool isCode(double value)
{
    // isfinite keeps out NaN and infinity, and floor keeps out fractions (12.5 against 12). Below
    // 1e15 a double still holds each whole number exactly.
    return std::isfinite(value) && value >= 0 && value == std::floor(value) && value < 1e15;
}

QString numberText(double value)
{
    // The bound stays under the largest qint64, about 9.22e18, so the cast cannot overflow.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e18)
        return QString::number(static_cast<qint64>(value));
    // A whole number beyond: its exact digits (2^63 is 9223372036854775808, not a rounded
    // 9223372036854776000).
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e60)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> trendRangeProblem(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid())
        return QStringLiteral("Informe as datas inicial e final do período.");
    if (from > to) return QStringLiteral("A data inicial vem depois da data final.");
    // daysTo leaves out the first day, hence the 1: 01/01/2024 to 31/12/2024 is 365 + 1 = 366 and
    // passes, one day more is refused.
    if (from.daysTo(to) + 1 > kMaxTrendDays)
        return QStringLiteral("O período tem mais de %1 dias.").arg(kMaxTrendDays);
    return std::nullopt;
}

std::optional<QString> requestProblem(const Parameters &p)
{
    if (p.layout < kSynthetic || p.layout > kTrendLayout)
        return QStringLiteral("O layout deve ser 0, 1, 2 ou 3 (tendência).");
    if (p.order < 0 || p.order > 1) return QStringLiteral("A ordenação deve ser 0 ou 1.");
    const auto outOfRange = [](const QDate &date, const QString &what) -> std::optional<QString> {
        if (!date.isValid()) return QStringLiteral("É necessário informar %1.").arg(what);
        if (date < kFirstDate || date > kLastDate)
            return QStringLiteral("%1 %2 está fora do intervalo aceito (%3 a %4).")
                .arg(what, date.toString(QStringLiteral("dd/MM/yyyy")),
                     kFirstDate.toString(QStringLiteral("dd/MM/yyyy")),
                     kLastDate.toString(QStringLiteral("dd/MM/yyyy")));
        return std::nullopt;
    };
    // The layout decides which dates count: a trend must leave the single date unset, while a day
    // layout's range is not looked at.
    if (p.isTrend()) {
        if (p.date.isValid())
            return QStringLiteral("A tendência usa um período (início e fim), não uma data.");
        if (auto problem = outOfRange(p.from, QStringLiteral("a data inicial"))) return problem;
        if (auto problem = outOfRange(p.to, QStringLiteral("a data final"))) return problem;
        if (auto problem = trendRangeProblem(p.from, p.to)) return problem;
    } else if (auto problem = outOfRange(p.date, QStringLiteral("a Data de Abate"))) {
        return problem;
    }
    if (!isCode(p.line))
        return QStringLiteral(
                   "A linha de produção deve ser um código inteiro (0 para a linha padrão), não %1.")
            .arg(numberText(p.line));
    if (!isCode(p.camara))
        return QStringLiteral("A câmara deve ser um código inteiro (0 para todas), não %1.")
            .arg(numberText(p.camara));
    return std::nullopt;
}

} // namespace report
