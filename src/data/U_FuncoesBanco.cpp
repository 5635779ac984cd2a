/*
 * Answers single-value questions from the database: each function makes a local query on the same
 * named database, sets its SQL, binds a parameter if it has one, opens it and reads the first row.
 * The current company is held by a database package, so two of the lookups depend on the session's
 * state. Only the logo lookup swallows exceptions.
 */
#include "data/U_FuncoesBanco.h"

#include "db/query.h"
#include "text/numberformat.h"

QString NomeFormularioAtual;
bool FormularioCriado = false;

namespace
{
const char *const kDataBase = "Data_Base";
}

QDateTime DataHoraServidor()
{
    db::Query q(QString::fromLatin1(kDataBase));
    // The quotes keep the alias in mixed case, as Oracle would otherwise fold it to DATA; DUAL
    // yields one row, so no empty check is needed.
    q.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

QVariant EmpresaAtual()
{
    db::Query q(QString::fromLatin1(kDataBase));
    q.setSql(QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"));
    q.open();
    return QVariant(q.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

QString NomeEmpresa(double codigo)
{
    // Answers without a query, so the 0 that EmpresaAtual gives for a null company becomes this
    // label.
    if (codigo <= 0) return QStringLiteral("<Todas>");
    db::Query q(QString::fromLatin1(kDataBase));
    q.setSql(QStringLiteral("select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigo);
    q.open();
    QString name = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("NOME")).asString();
    // Accented letters stay as they are: "São" becomes "SãO".
    for (QChar &c : name)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return name;
}

QImage LogotipoEmpresa()
{
    try {
        db::Query q(QString::fromLatin1(kDataBase));
        q.setSql(QStringList{QStringLiteral("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA"),
                             QStringLiteral(" WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA")});
        q.open();
        if (q.isEmpty() || q.fieldByName(QStringLiteral("LOGOTIPO")).isNull()) return QImage();
        QImage image;
        if (!image.loadFromData(q.fieldByName(QStringLiteral("LOGOTIPO")).asBlob(), "BMP")) return QImage();
        return image;
    } catch (...) {
        // A failed query thus looks the same to the caller as a company without a logo.
        return QImage();
    }
}

QVariant BuscaValor(const QString &tabela, const QString &campo, const QString &campoChave,
                    const QString &condicao, const QVariant &valorChave)
{
    db::Query q(QString::fromLatin1(kDataBase));
    QStringList sql{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela +
                    QStringLiteral(" WHERE ") + campoChave + QStringLiteral(" = :1")};
    // The parentheses keep an OR inside the condition from bypassing the key test.
    if (!condicao.isEmpty()) sql << QStringLiteral("AND (") + condicao + QStringLiteral(")");
    q.setSql(sql);
    // The variant's default text: a number such as 12 becomes "12".
    QString key;
    switch (valorChave.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        key = text::floatToStr(valorChave.toDouble());
        break;
    default:
        key = valorChave.toString();
    }
    q.paramByName(QStringLiteral("1")).setAsString(key);
    q.open();
    if (q.isEmpty()) return QVariant();
    return q.field(0).value();
}
