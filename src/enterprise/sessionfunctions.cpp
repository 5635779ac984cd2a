#include "enterprise/sessionfunctions.h"

#include "db/dberror.h"
#include "text/dateformat.h"

#include "enterprise/arithmeticfunctions.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/errormessages.h"
#include "enterprise/keepaggregate.h"
#include "enterprise/oracletranslator.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

namespace enterprise
{

namespace
{

std::atomic<qint64> &clockOffset()
{
    static std::atomic<qint64> offset{qEnvironmentVariableIntValue("KORVA_SERVER_CLOCK_OFFSET")};
    return offset;
}

QDateTime &fixedClock()
{
    static QDateTime fixed;
    return fixed;
}

struct Inconsistency {
    qint64 company;
    QString key, kind, document, description;
};

// The package variables of one database session.
struct SessionState {
    QString user;
    std::optional<double> company;
    bool roleEnabled = false;
    bool nlsSet = false;
    std::vector<Inconsistency> staging;
};

SessionState &state(sqlite3_context *ctx)
{
    return *static_cast<SessionState *>(sqlite3_user_data(ctx));
}

QString textArg(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

// Oracle has no empty string: an empty result is NULL.
void resultTextOrNull(sqlite3_context *ctx, const QString &s)
{
    if (s.isEmpty())
        sqlite3_result_null(ctx);
    else
        resultText(ctx, s);
}

void resultError(sqlite3_context *ctx, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), utf8.size());
}

// Runs a statement inside a function; returns false and reports the error on the context.
bool run(sqlite3_context *ctx, const char *sql, const std::function<void(sqlite3_stmt *)> &bind = {},
         const std::function<void(sqlite3_stmt *)> &row = {})
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        resultError(ctx, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    if (bind) bind(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        if (row) row(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        resultError(ctx, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    return true;
}

QString passwordHash(const QString &salt, const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + QLatin1Char(':') + password).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

void fnUser(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, state(ctx).user);
}

void fnSysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The server's wall clock, as Oracle's SYSDATE gives it: no time zone.
    const QDateTime now =
        fixedClock().isValid() ? fixedClock() : text::wallClockNow().addSecs(clockOffset().load());
    resultText(ctx, dateTimeToStorage(now));
}

void fnSetRole(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString role = textArg(argv[0]).toUpper();
    const QString password = textArg(argv[1]);
    QString salt, hash;
    bool found = false;
    if (!run(
            ctx, "SELECT senha_sal, senha_hash FROM \"korva.papel\" WHERE papel = ?",
            [&](sqlite3_stmt *s) {
                const QByteArray r = role.toUtf8();
                sqlite3_bind_text(s, 1, r.constData(), r.size(), SQLITE_TRANSIENT);
            },
            [&](sqlite3_stmt *s) {
                found = true;
                salt = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
                hash = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)));
            }))
        return;
    if (!found) return resultError(ctx, QStringLiteral("ORA-01919: role '%1' does not exist").arg(role));
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || passwordHash(salt, password) != hash)
        return resultError(ctx,
                           QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(role));
    state(ctx).roleEnabled = true;
    sqlite3_result_null(ctx);
}

void fnSetNls(sqlite3_context *ctx, int, sqlite3_value **)
{
    state(ctx).nlsSet = true;
    sqlite3_result_null(ctx);
}

void fnSetEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        state(ctx).company.reset();
        return sqlite3_result_null(ctx);
    }
    const double code = sqlite3_value_double(argv[0]);
    bool exists = false;
    if (!run(
            ctx, "SELECT 1 FROM \"korva_fis.empresa\" WHERE codigo_empresa = ?",
            [&](sqlite3_stmt *s) { sqlite3_bind_double(s, 1, code); },
            [&](sqlite3_stmt *) { exists = true; }))
        return;
    if (!exists) return resultError(ctx, QStringLiteral("ORA-20001: Empresa %1 não cadastrada.").arg(code));
    state(ctx).company = code;
    sqlite3_result_null(ctx);
}

void fnGetEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    const auto &company = state(ctx).company;
    if (!company) return sqlite3_result_null(ctx);
    if (*company == std::floor(*company))
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(*company));
    else
        sqlite3_result_double(ctx, *company);
}

void fnPermissaoEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_int(ctx, 0);
    const double code = sqlite3_value_double(argv[0]);
    const QByteArray user = state(ctx).user.toUtf8();
    bool allowed = false;
    if (!run(
            ctx, "SELECT 1 FROM \"korva.usuario_empresa\" WHERE usuario = ? AND codigo_empresa = ?",
            [&](sqlite3_stmt *s) {
                sqlite3_bind_text(s, 1, user.constData(), user.size(), SQLITE_TRANSIENT);
                sqlite3_bind_double(s, 2, code);
            },
            [&](sqlite3_stmt *) { allowed = true; }))
        return;
    sqlite3_result_int(ctx, allowed ? 1 : 0);
}

void fnMensagemErro(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString text = userMessageFor(textArg(argv[0]));
    if (text.isNull()) return sqlite3_result_null(ctx);
    resultText(ctx, text);
}

// Stand-in of the online accounting posting: it stages what is wrong with the document and fails with the
// CTB_ONLINE marker, as the enterprise system's posting does.
void fnContabilizaOnline(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const qint64 company = sqlite3_value_int64(argv[0]);
    const QString document = textArg(argv[1]);
    SessionState &s = state(ctx);
    s.staging.push_back(
        {company, QStringLiteral("NF-%1").arg(document), QStringLiteral("NFE"), document,
         QStringLiteral("Conta contábil não cadastrada para o evento de entrada do documento %1.")
             .arg(document)});
    s.staging.push_back(
        {company, QStringLiteral("NF-%1").arg(document), QStringLiteral("CTB"), document,
         QStringLiteral("Centro de custo inativo na data do lançamento do documento %1.").arg(document)});
    resultError(ctx, QStringLiteral("ORA-20500: CTB_ONLINE - Contabilização on-line do documento %1 com "
                                    "inconsistências.")
                         .arg(document));
}

void fnGravaInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    SessionState &s = state(ctx);
    const QByteArray today = dateTimeToStorage(text::wallClock(text::wallClockNow().date())).toUtf8();
    for (const Inconsistency &i : s.staging) {
        const QByteArray key = i.key.toUtf8(), kind = i.kind.toUtf8(), doc = i.document.toUtf8(),
                         descr = i.description.toUtf8();
        if (!run(
                ctx,
                "INSERT INTO \"korva_fis.inconsistencia_contabilizacao\" "
                "(codigo_empresa, data, chave, especie, documento, descricao_erro) VALUES (?, ?, ?, ?, ?, ?)",
                [&](sqlite3_stmt *st) {
                    sqlite3_bind_int64(st, 1, i.company);
                    sqlite3_bind_text(st, 2, today.constData(), today.size(), SQLITE_TRANSIENT);
                    sqlite3_bind_text(st, 3, key.constData(), key.size(), SQLITE_TRANSIENT);
                    sqlite3_bind_text(st, 4, kind.constData(), kind.size(), SQLITE_TRANSIENT);
                    sqlite3_bind_text(st, 5, doc.constData(), doc.size(), SQLITE_TRANSIENT);
                    sqlite3_bind_text(st, 6, descr.constData(), descr.size(), SQLITE_TRANSIENT);
                }))
            return;
    }
    s.staging.clear();
    sqlite3_result_null(ctx);
}

void fnZeraInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    state(ctx).staging.clear();
    sqlite3_result_null(ctx);
}

void fnNvl(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

// TRIM, LTRIM and RTRIM of blanks; an empty result is NULL, as every empty string is in Oracle.
template <int Sides> void fnTrimBlanks(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    QString t = textArg(argv[0]);
    int from = 0, to = static_cast<int>(t.size());
    if (Sides & 1)
        while (from < to && t[from] == QLatin1Char(' '))
            ++from;
    if (Sides & 2)
        while (to > from && t[to - 1] == QLatin1Char(' '))
            --to;
    if (from == to) return sqlite3_result_null(ctx);
    resultText(ctx, t.mid(from, to - from));
}

bool isNumeric(sqlite3_value *v, double *out)
{
    return numericValue(v, out);
}

// A value as Oracle turns it into text: numbers without trailing zeros and without the zero before the point
// (0.5 -> ".5"), text as it is.
QString oracleText(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return oracleNumberText(v);
    default:
        return textArg(v);
    }
}

// The subtype of a text literal as written (korva_literal): text, whatever its shape.
constexpr unsigned kTextLiteral = 'T';

void fnLiteral(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, argv[0]);
    sqlite3_result_subtype(ctx, kTextLiteral);
}

// Text of a stored date's shape: YYYY-MM-DD HH:MM:SS.
bool isDateShaped(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 19) return false;
    const auto *t = sqlite3_value_text(v);
    for (int i = 0; i < 19; ++i) {
        const bool digit = t[i] >= '0' && t[i] <= '9';
        const char separator = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : 0;
        if (separator ? t[i] != separator : !digit) return false;
    }
    return true;
}

// A DATE as the embedded database holds it: a date-shaped text that no text literal gave (a DATE column's
// value, a DATE literal, SYSDATE, a date's arithmetic).
bool isStoredDate(sqlite3_value *v)
{
    return isDateShaped(v) && sqlite3_value_subtype(v) != kTextLiteral;
}

// Oracle's DECODE: the expression and each search value are compared as the type of the first search value
// (numbers as numbers, dates as dates, anything else as text); a null matches a null.
void fnDecode(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 3)
        return resultError(ctx, QStringLiteral("ORA-00938: not enough arguments for function DECODE"));
    // Against a DATE, Oracle converts a text by the session's date format, which a text in any other shape
    // does not match, and refuses a number. A text literal in that format converts.
    if (isStoredDate(argv[1]) && sqlite3_value_type(argv[0]) != SQLITE_NULL && !isDateShaped(argv[0])) {
        if (sqlite3_value_type(argv[0]) == SQLITE_TEXT)
            return resultError(ctx, QStringLiteral("ORA-01861: literal does not match format string"));
        return resultError(ctx,
                           QStringLiteral("ORA-00932: inconsistent datatypes: expected DATE got NUMBER"));
    }
    const int firstType = sqlite3_value_type(argv[1]);
    const bool numeric = firstType == SQLITE_INTEGER || firstType == SQLITE_FLOAT;
    const bool exprNull = sqlite3_value_type(argv[0]) == SQLITE_NULL;
    double exprNumber = 0;
    if (numeric && !exprNull && !isNumeric(argv[0], &exprNumber))
        return resultError(ctx, QStringLiteral("ORA-01722: invalid number"));
    const QString exprText = numeric || exprNull ? QString() : oracleText(argv[0]);
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        const bool searchNull = sqlite3_value_type(argv[i]) == SQLITE_NULL;
        bool match = false;
        if (exprNull || searchNull) {
            match = exprNull && searchNull;
        } else if (numeric) {
            double search = 0;
            if (!isNumeric(argv[i], &search))
                return resultError(ctx, QStringLiteral("ORA-01722: invalid number"));
            match = search == exprNumber;
        } else {
            match = oracleText(argv[i]) == exprText;
        }
        if (match) return sqlite3_result_value(ctx, argv[i + 1]);
    }
    if (i < argc) return sqlite3_result_value(ctx, argv[i]);
    sqlite3_result_null(ctx);
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

// A whole-number argument as Oracle takes it: truncated toward zero. False (ORA-01722 reported) when it is
// no number.
bool wholeArg(sqlite3_context *ctx, sqlite3_value *v, qint64 *out)
{
    double d = 0;
    if (!isNumeric(v, &d) || !std::isfinite(d)) {
        resultError(ctx, QStringLiteral("ORA-01722: invalid number"));
        return false;
    }
    const double t = std::trunc(d);
    *out = t > 4e18 ? qint64(4e18) : t < -4e18 ? qint64(-4e18) : static_cast<qint64>(t);
    return true;
}

// SUBSTR(text, position [, length]): position 0 counts as 1, a negative one counts from the end; a length
// below 1, a position outside the text and an empty result give NULL.
void fnSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString text = oracleText(argv[0]);
    qint64 position = 0, length = 0;
    if (!wholeArg(ctx, argv[1], &position) || (argc > 2 && !wholeArg(ctx, argv[2], &length))) return;
    const qint64 n = text.size();
    if (argc > 2 && length < 1) return sqlite3_result_null(ctx);
    if (position == 0) position = 1;
    if (position < 0) position += n + 1;
    if (position < 1 || position > n) return sqlite3_result_null(ctx);
    const qint64 available = n - position + 1;
    resultTextOrNull(ctx, text.mid(position - 1, argc > 2 ? std::min(length, available) : available));
}

// LENGTH in characters; NULL for NULL (and so for the empty string).
void fnLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString text = oracleText(argv[0]);
    if (text.isEmpty()) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, text.size());
}

// REPLACE(text, search [, replacement]): a null search changes nothing, a null replacement removes.
void fnReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    QString text = oracleText(argv[0]);
    const QString search = sqlite3_value_type(argv[1]) == SQLITE_NULL ? QString() : oracleText(argv[1]);
    const QString replacement =
        argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? oracleText(argv[2]) : QString();
    if (!search.isEmpty()) text.replace(search, replacement);
    resultTextOrNull(ctx, text);
}

// INSTR(text, sought [, position [, occurrence]]): 1-based place of the occurrence-th match searching from
// position (backward from the end when negative), 0 when none.
void fnInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString text = oracleText(argv[0]);
    const QString sought = oracleText(argv[1]);
    if (sought.isEmpty()) return sqlite3_result_null(ctx);
    qint64 position = 1, occurrence = 1;
    if ((argc > 2 && !wholeArg(ctx, argv[2], &position)) ||
        (argc > 3 && !wholeArg(ctx, argv[3], &occurrence)))
        return;
    if (occurrence < 1)
        return resultError(ctx, QStringLiteral("ORA-01428: argument '%1' is out of range").arg(occurrence));
    if (position == 0) return sqlite3_result_int64(ctx, 0);
    const qint64 n = text.size();
    qint64 at = -1;
    if (position > 0) {
        qint64 from = position - 1;
        for (qint64 k = 0; k < occurrence && from <= n; ++k) {
            at = from < n ? text.indexOf(sought, from) : -1;
            if (at < 0) break;
            from = at + 1;
        }
    } else {
        qint64 from = n + position; // 0-based start of the last place a match may begin
        for (qint64 k = 0; k < occurrence && from >= 0; ++k) {
            at = text.lastIndexOf(sought, from);
            if (at < 0) break;
            from = at - 1;
        }
    }
    sqlite3_result_int64(ctx, at < 0 ? 0 : at + 1);
}

// LTRIM and RTRIM of the characters of a set.
template <int Sides> void fnTrimSet(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    const QString t = oracleText(argv[0]);
    const QString set = oracleText(argv[1]);
    qsizetype from = 0, to = t.size();
    if (Sides & 1)
        while (from < to && set.contains(t[from]))
            ++from;
    if (Sides & 2)
        while (to > from && set.contains(t[to - 1]))
            --to;
    resultTextOrNull(ctx, t.mid(from, to - from));
}

// An operand of ||: Oracle's text of the value, and nothing for NULL.
void fnText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return resultText(ctx, QString());
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
    resultText(ctx, oracleText(argv[0]));
}

void fnNvl2(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[1] : argv[2]);
}

// Oracle's UPPER and LOWER change accented letters too (SQLite's own change only a to z).
void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultTextOrNull(ctx, textArg(argv[0]).toUpper());
}

void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultTextOrNull(ctx, textArg(argv[0]).toLower());
}

void destroyState(void *p)
{
    delete static_cast<SessionState *>(p);
}

} // namespace

void setServerClockOffset(qint64 seconds)
{
    clockOffset().store(seconds);
}
void setServerClockFixed(const QDateTime &now)
{
    fixedClock() = now;
}

qint64 serverClockOffset()
{
    return clockOffset().load();
}

QString hashRolePassword(const QString &salt, const QString &password)
{
    return passwordHash(salt, password);
}

void registerSessionFunctions(sqlite3 *db, const QString &user)
{
    auto *s = new SessionState;
    s->user = user.toUpper();
    struct Fn {
        const char *name;
        int args;
        bool deterministic;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    };
    static const Fn fns[] = {
        {"korva_user", 0, false, fnUser},
        {"korva_sysdate", 0, false, fnSysdate},
        {"korva_set_role", 2, false, fnSetRole},
        {"korva_set_nls_parameters", 0, false, fnSetNls},
        {"korva_pkg_korva_set_empresa", 1, false, fnSetEmpresa},
        {"korva_pkg_korva_get_empresa", 0, false, fnGetEmpresa},
        {"korva_permissao_empresa", 1, false, fnPermissaoEmpresa},
        {"korva_pkg_erro_mensagem_erro", 1, true, fnMensagemErro},
        {"korva_fis_pkg_contabilizacao_contabiliza_online", 2, false, fnContabilizaOnline},
        {"korva_fis_pkg_inconsistencia_contabil_grava_inconsistencia", 0, false, fnGravaInconsistencia},
        {"korva_fis_pkg_inconsistencia_contabil_zera_inconsistencia", 0, false, fnZeraInconsistencia},
        {"nvl", 2, true, fnNvl},
        {"decode", -1, true, fnDecode},
        {"korva_literal", 1, true, fnLiteral},
        {"upper", 1, true, fnUpper},
        {"lower", 1, true, fnLower},
        {"trim", 1, true, fnTrimBlanks<3>},
        {"ltrim", 1, true, fnTrimBlanks<1>},
        {"rtrim", 1, true, fnTrimBlanks<2>},
        {"ltrim", 2, true, fnTrimSet<1>},
        {"rtrim", 2, true, fnTrimSet<2>},
        {"substr", 2, true, fnSubstr},
        {"substr", 3, true, fnSubstr},
        {"length", 1, true, fnLength},
        {"replace", 2, true, fnReplace},
        {"replace", 3, true, fnReplace},
        {"instr", 2, true, fnInstr},
        {"instr", 3, true, fnInstr},
        {"instr", 4, true, fnInstr},
        {"nvl2", 3, true, fnNvl2},
        {"korva_text", 1, true, fnText},
    };
    bool first = true;
    for (const Fn &f : fns) {
        // DECODE reads the subtype korva_literal gives.
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (f.fn == fnDecode) flags |= SQLITE_SUBTYPE;
#ifdef SQLITE_RESULT_SUBTYPE
        if (f.fn == fnLiteral) flags |= SQLITE_RESULT_SUBTYPE;
#endif
        // The first registration owns the state and frees it with the connection (or at once when it fails,
        // so that nothing is registered after it with a freed state).
        const int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, s, f.fn, nullptr, nullptr,
                                                  first ? destroyState : nullptr);
        if (rc != SQLITE_OK)
            throw db::DbError(QStringLiteral("Cannot register the function %1: %2")
                                  .arg(QString::fromLatin1(f.name), QString::fromUtf8(sqlite3_errstr(rc))));
        first = false;
    }
    registerArithmeticFunctions(db);
    registerKeepAggregate(db);
}

} // namespace enterprise
