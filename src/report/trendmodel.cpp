#include "report/trendmodel.h"

#include "reportwriter/datasource.h"

#include <algorithm>
#include <map>

namespace report
{

namespace
{

QDate dateOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
}

} // namespace

std::vector<TrendDay> readTrend(rw::DataSource &rows, const TrendTarget &target)
{
    std::vector<TrendDay> days;
    const int current = rows.current();
    for (int r = 0; r < rows.count(); ++r) {
        rows.moveTo(r);
        TrendDay d;
        d.day = dateOf(rows.value(QStringLiteral("DATA_ABATE")));
        d.chamber = rows.value(QStringLiteral("CODIGO_CAMARA")).toString();
        d.description = rows.value(QStringLiteral("DESCRICAO_CAMARA")).toString();
        d.head = rows.value(QStringLiteral("QUANTIDADE_CB_ABATE_CAMARA")).toDouble();
        d.checkedHead = rows.value(QStringLiteral("QUANTIDADE_CONFERIDA_CAMARA")).toDouble();
        d.hot = rows.value(QStringLiteral("PESO_ABATE_TOTAL_CAMARA")).toDouble();
        d.check = rows.value(QStringLiteral("PESO_CONFERENCIA_TOTAL_CAMARA")).toDouble();
        d.loss = rows.value(QStringLiteral("QUEBRA_CAMARA")).toDouble();
        d.percent = rows.value(QStringLiteral("PERCENTUAL_QUEBRA_CAMARA")).toDouble();
        d.checked = d.check != 0;
        days.push_back(d);
    }
    if (rows.count() > 0) rows.moveTo(std::max(0, current));
    // The chamber's usual checked share: the median over its days.
    std::map<QString, std::vector<double>> shares;
    for (const TrendDay &d : days)
        if (d.head > 0) shares[d.chamber].push_back(d.checkedHead / d.head);
    for (auto &[chamber, v] : shares)
        std::sort(v.begin(), v.end());
    for (TrendDay &d : days) {
        const std::vector<double> &v = shares[d.chamber];
        const double usual = v.empty() ? 0 : v[v.size() / 2];
        d.partial = d.head > 0 && d.checkedHead / d.head < 0.9 * usual;
        d.outside =
            d.checked && !d.partial && (d.percent < target.minPercent || d.percent > target.maxPercent);
    }
    return days;
}

void TrendModel::load(rw::DataSource &rows, const QDate &first, const QDate &last)
{
    from = first;
    to = last;
    days = readTrend(rows, target);
    chambers.clear();
    summaries_.clear();
    std::map<QString, size_t> at;
    for (const TrendDay &d : days) {
        if (at.emplace(d.chamber, chambers.size()).second) {
            chambers.push_back(d.chamber);
            summaries_.push_back(TrendSummary{d.chamber});
        }
        TrendSummary &s = summaries_[at[d.chamber]];
        if (!d.checked || d.partial) continue;
        ++s.days;
        s.hot += d.hot, s.loss += d.loss;
        if (!s.lowest || d.percent < s.lowest->percent) s.lowest = &d;
        if (!s.highest || d.percent > s.highest->percent) s.highest = &d;
        s.outside += d.outside ? 1 : 0;
    }
    for (TrendSummary &s : summaries_)
        s.meanPercent = s.hot > 0 ? s.loss / s.hot * 100 : 0;
}

const TrendSummary &TrendModel::summary(const QString &chamber) const
{
    static const TrendSummary none;
    for (const TrendSummary &s : summaries_)
        if (s.chamber == chamber) return s;
    return none;
}

} // namespace report
