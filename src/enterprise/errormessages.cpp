/*
 * Turns the technical text of a database failure into one Portuguese sentence for the user. Text
 * that the enterprise system raised for the user is taken first; otherwise a table of patterns,
 * covering Oracle codes and SQLite wording, is tried from top to bottom. What fits no pattern
 * keeps its first line behind a general prefix. Each of these ways ends in the same helper, which
 * closes the sentence.
 */
#include "enterprise/errormessages.h"

#include <QRegularExpression>

namespace enterprise
{

namespace
{

// Adds a full stop only where no closing mark stands: "abc" becomes "abc.", "abc!" stays, and an
// empty text stays empty.
QString sentence(QString s)
{
    s = s.trimmed();
    if (!s.isEmpty() && !s.endsWith(QLatin1Char('.')) && !s.endsWith(QLatin1Char('!')) &&
        !s.endsWith(QLatin1Char('?')))
        s += QLatin1Char('.');
    return s;
}

} // namespace

QString userMessageFor(const QString &technical)
{
    const QString msg = technical.trimmed();
    if (msg.isEmpty()) return QString();

    // An application error raised by the enterprise system carries the user's text after its number.
    static const QRegularExpression appError(QStringLiteral("ORA-20\\d{3}:\\s*([^\\r\\n]*)"));
    const QRegularExpressionMatch app = appError.match(msg);
    if (app.hasMatch()) {
        QString text = app.captured(1);
        // Nested ORA- texts of the call stack are not for the user.
        const int nested = text.indexOf(QStringLiteral("ORA-"));
        if (nested > 0) text = text.left(nested);
        return sentence(text);
    }

    struct Rule {
        const char *pattern;
        const char *text; // %1: the object named in the message
    };
    // The first row that matches wins, so a new pattern that overlaps another must stand before it
    // to take effect.
    static const Rule rules[] = {
        {"ORA-00001|UNIQUE constraint failed", "Registro já cadastrado: a chave informada já existe"},
        {"ORA-02291|ORA-02292|FOREIGN KEY constraint failed",
         "O registro está relacionado a outro cadastro que não existe ou que ainda o utiliza"},
        {"ORA-01400|NOT NULL constraint failed: ([\\w.\"]+)", "Campo obrigatório não informado: %1"},
        {"ORA-02290|CHECK constraint failed", "Valor inválido para o campo: %1"},
        {"ORA-00942|no such table: ([\\w.\"]+)", "Tabela ou visão não existe: %1"},
        {"ORA-00904|no such column: ([\\w.\"]+)", "Coluna inexistente: %1"},
        {"ORA-06550|ORA-04043|no such function: ([\\w.\"]+)", "Função ou procedimento não existe: %1"},
        {"ORA-01979", "Senha inválida para o papel do banco de dados"},
        {"ORA-01919", "Papel do banco de dados não existe"},
        {"ORA-00054|database is locked", "Registro bloqueado por outro usuário. Tente novamente"},
        {"ORA-01017", "Usuário ou senha inválidos"},
        {"ORA-01476|division by zero", "Divisão por zero"},
        {"ORA-03113|ORA-03114|ORA-12541|unable to open database", "Sem conexão com o banco de dados"},
    };
    for (const Rule &r : rules) {
        const QRegularExpression re(QString::fromUtf8(r.pattern), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(msg);
        if (!m.hasMatch()) continue;
        QString object;
        // When the Oracle code matched, its alternative has no group and the object stays empty;
        // only the SQLite wording names one.
        for (int g = 1; g <= m.lastCapturedIndex() && object.isEmpty(); ++g)
            object = m.captured(g);
        object.remove(QLatin1Char('"'));
        QString text = QString::fromUtf8(r.text);
        // "NOT NULL constraint failed: item.name" ends in ": ITEM.NAME.", while ORA-01400 drops
        // the colon and the placeholder: "Campo obrigatório não informado."
        if (text.contains(QLatin1String("%1")))
            text = object.isEmpty() ? text.section(QLatin1Char(':'), 0, 0) : text.arg(object.toUpper());
        return sentence(text);
    }
    const int end = msg.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    return sentence(QStringLiteral("Erro no banco de dados: ") + (end < 0 ? msg : msg.left(end)));
}

} // namespace enterprise
