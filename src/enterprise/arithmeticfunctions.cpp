#include "enterprise/arithmeticfunctions.h"

#include "db/dberror.h"
#include "text/dateformat.h"

#include "enterprise/oraclenumber.h"
#include "enterprise/oracletranslator.h"

#include <QDateTime>

#include <sqlite3.h>

#include <cmath>
#include <new>
#include <optional>

namespace enterprise
{

namespace
{

constexpr qint64 kSecondsPerDay = 86400;
// More days than lie between the years 1 and 9999: any date moved that far is out of range.
constexpr qint64 kMaxDays = 3700000;

const char *const kInvalidNumber = "ORA-01722: invalid number";
const char *const kDivisorZero = "ORA-01476: divisor is equal to zero";
const char *const kYearRange = "ORA-01841: (full) year must be between -4713 and +9999, and not be 0";
const char *const kDateNotNumber = "ORA-00932: inconsistent datatypes: expected NUMBER got DATE";

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

// A stored date-time ('YYYY-MM-DD HH:MM:SS', a wall-clock time), or an invalid one for anything else.
QDateTime storedDate(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 19) return QDateTime();
    return dateTimeFromStorage(
        QString::fromLatin1(reinterpret_cast<const char *>(sqlite3_value_text(v)), 19));
}

void resultDate(sqlite3_context *ctx, const QDateTime &date)
{
    if (!date.isValid() || date.date().year() < 1 || date.date().year() > 9999)
        return sqlite3_result_error(ctx, kYearRange, -1);
    const QByteArray text = dateTimeToStorage(date).toLatin1();
    sqlite3_result_text(ctx, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A date moved by a number of days (fractions to the nearest second).
std::optional<QDateTime> moved(const QDateTime &date, const OracleNumber &days)
{
    if (days.abs().compare(OracleNumber::fromInt(kMaxDays)) > 0) return std::nullopt;
    const OracleNumber seconds = (days * OracleNumber::fromInt(kSecondsPerDay)).rounded(0);
    const QDateTime to = date.addSecs(seconds.toInt64().value_or(0));
    if (to.date().year() < 1 || to.date().year() > 9999) return std::nullopt;
    return to;
}

OracleNumber daysBetween(const QDateTime &from, const QDateTime &to)
{
    return OracleNumber::fromInt(from.secsTo(to)) / OracleNumber::fromInt(kSecondsPerDay);
}

// korva_arith(a, sign, b, sign, c, ...): a + b - c left to right as Oracle computes it. Numbers add as
// decimals; a date plus or minus days is a date, a date minus a date the days between; text that is no number
// (nor a stored date) is ORA-01722; a NULL makes the result NULL.
void fnArith(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    struct Operand {
        std::optional<OracleNumber> number;
        QDateTime date;
    };
    const auto read = [](sqlite3_value *v) {
        Operand o;
        o.date = storedDate(v);
        if (!o.date.isValid()) o.number = OracleNumber::fromValue(v);
        return o;
    };
    Operand acc = read(argv[0]);
    if (!acc.number && !acc.date.isValid()) return sqlite3_result_error(ctx, kInvalidNumber, -1);
    for (int k = 1; k + 1 < argc; k += 2) {
        const bool minus = sqlite3_value_int(argv[k]) < 0;
        const Operand b = read(argv[k + 1]);
        if (!b.number && !b.date.isValid()) return sqlite3_result_error(ctx, kInvalidNumber, -1);
        if (acc.date.isValid() && b.date.isValid()) {
            if (!minus) return sqlite3_result_error(ctx, "ORA-00975: date + date not allowed", -1);
            acc = {daysBetween(b.date, acc.date), {}};
        } else if (acc.date.isValid() || b.date.isValid()) {
            if (b.date.isValid() && minus) return sqlite3_result_error(ctx, kDateNotNumber, -1);
            const QDateTime date = acc.date.isValid() ? acc.date : b.date;
            const OracleNumber days = acc.date.isValid() ? *b.number : *acc.number;
            const auto to = moved(date, minus ? -days : days);
            if (!to) return sqlite3_result_error(ctx, kYearRange, -1);
            acc = {std::nullopt, *to};
        } else {
            acc.number = minus ? *acc.number - *b.number : *acc.number + *b.number;
        }
    }
    if (acc.date.isValid()) return resultDate(ctx, acc.date);
    acc.number->setResult(ctx);
}

// korva_mul(a, op, b, op, c, ...): a * b / c left to right, op 1 multiplying and -1 dividing. A date is no
// factor (ORA-00932), a zero divisor ORA-01476.
void fnMul(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto read = [&](sqlite3_value *v) -> std::optional<OracleNumber> {
        if (storedDate(v).isValid()) {
            sqlite3_result_error(ctx, kDateNotNumber, -1);
            return std::nullopt;
        }
        auto n = OracleNumber::fromValue(v);
        if (!n) sqlite3_result_error(ctx, kInvalidNumber, -1);
        return n;
    };
    std::optional<OracleNumber> acc = read(argv[0]);
    if (!acc) return;
    for (int k = 1; k + 1 < argc; k += 2) {
        const auto b = read(argv[k + 1]);
        if (!b) return;
        if (sqlite3_value_int(argv[k]) < 0) {
            if (b->isZero()) return sqlite3_result_error(ctx, kDivisorZero, -1);
            acc = *acc / *b;
        } else {
            acc = *acc * *b;
        }
    }
    acc->setResult(ctx);
}

// The places argument of ROUND and TRUNC: a number, truncated.
std::optional<int> placesArg(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2) return 0;
    const auto places = OracleNumber::fromValue(argv[1]);
    if (!places) {
        sqlite3_result_error(ctx, kInvalidNumber, -1);
        return std::nullopt;
    }
    const double p = places->truncated(0).toDouble();
    return static_cast<int>(std::clamp(p, -100000.0, 100000.0));
}

// ROUND of a number: half away from zero at any number of places, negative ones included. ROUND of a date
// is not used here and refused.
void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    if (storedDate(argv[0]).isValid())
        return sqlite3_result_error(ctx, "ROUND of a date is not supported here", -1);
    const auto x = OracleNumber::fromValue(argv[0]);
    if (!x) return sqlite3_result_error(ctx, kInvalidNumber, -1);
    if (const auto places = placesArg(ctx, argc, argv)) x->rounded(*places).setResult(ctx);
}

// TRUNC of a date (to its day) or of a number (toward zero, at any places).
void fnTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    if (const QDateTime date = storedDate(argv[0]); date.isValid()) {
        if (argc > 1) {
            const QString format =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1]))).trimmed();
            if (format.compare(QLatin1String("DD"), Qt::CaseInsensitive) != 0)
                return sqlite3_result_error(ctx, "TRUNC of a date takes no format but 'DD' here", -1);
        }
        return resultDate(ctx, text::wallClock(date.date()));
    }
    const auto x = OracleNumber::fromValue(argv[0]);
    if (!x) return sqlite3_result_error(ctx, kInvalidNumber, -1);
    if (const auto places = placesArg(ctx, argc, argv)) x->truncated(*places).setResult(ctx);
}

// ABS, FLOOR, CEIL and SIGN of a number.
template <int Which> void fnNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const auto x = OracleNumber::fromValue(argv[0]);
    if (!x) return sqlite3_result_error(ctx, kInvalidNumber, -1);
    switch (Which) {
    case 0:
        return x->abs().setResult(ctx);
    case 1:
        return x->floor().setResult(ctx);
    case 2:
        return x->ceil().setResult(ctx);
    default:
        return sqlite3_result_int(ctx, x->sign());
    }
}

// MOD(m, n) = m - n * TRUNC(m / n), and m itself when n is 0.
void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    const auto m = OracleNumber::fromValue(argv[0]);
    const auto n = OracleNumber::fromValue(argv[1]);
    if (!m || !n) return sqlite3_result_error(ctx, kInvalidNumber, -1);
    if (n->isZero()) return m->setResult(ctx);
    (*m - *n * (*m / *n).truncated(0)).setResult(ctx);
}

// SUM and AVG over exact decimals. NULLs are skipped; no value gives NULL. As window functions they also
// take rows back out of the frame (the inverse step).
struct Accumulator {
    OracleNumber sum;
    qint64 count = 0;
    bool started = false;
    bool invalid = false;
};

Accumulator *accumulator(sqlite3_context *ctx, bool create)
{
    void *p = sqlite3_aggregate_context(ctx, create ? static_cast<int>(sizeof(Accumulator)) : 0);
    if (!p) return nullptr;
    auto *acc = static_cast<Accumulator *>(p);
    // SQLite hands over zeroed memory: the accumulator is made in it on the first step.
    if (create && !acc->started) acc = new (p) Accumulator{OracleNumber(), 0, true, false};
    return acc;
}

template <int Direction> void stepSum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    Accumulator *acc = accumulator(ctx, true);
    if (!acc) return sqlite3_result_error_nomem(ctx);
    if (acc->invalid) return;
    const auto x = OracleNumber::fromValue(argv[0]);
    if (!x) {
        acc->invalid = true;
        return;
    }
    acc->sum = Direction > 0 ? acc->sum + *x : acc->sum - *x;
    acc->count += Direction;
}

template <bool Average> void valueSum(sqlite3_context *ctx)
{
    Accumulator *acc = accumulator(ctx, false);
    if (acc && acc->invalid) return sqlite3_result_error(ctx, kInvalidNumber, -1);
    if (!acc || acc->count == 0) return sqlite3_result_null(ctx);
    if (Average)
        (acc->sum / OracleNumber::fromInt(acc->count)).setResult(ctx);
    else
        acc->sum.setResult(ctx);
}

} // namespace

bool numericValue(sqlite3_value *v, double *out)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT) {
        *out = sqlite3_value_double(v);
        return std::isfinite(*out);
    }
    const auto n = OracleNumber::fromValue(v);
    if (!n) return false;
    *out = n->toDouble();
    return std::isfinite(*out);
}

QString oracleNumberText(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return QString::number(sqlite3_value_int64(v));
    const double d = sqlite3_value_double(v);
    if (!std::isfinite(d))
        return d != d ? QStringLiteral("NaN") : d > 0 ? QStringLiteral("~") : QStringLiteral("-~");
    QString t = QString::fromStdString(OracleNumber::fromDouble(d).toString());
    if (t.startsWith(QLatin1String("0."))) t.remove(0, 1);
    if (t.startsWith(QLatin1String("-0."))) t.remove(1, 1);
    return t;
}

void registerArithmeticFunctions(sqlite3 *db)
{
    struct Fn {
        const char *name;
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    };
    static const Fn fns[] = {
        {"korva_arith", -1, fnArith}, {"korva_mul", -1, fnMul},  {"round", 1, fnRound},
        {"round", 2, fnRound},        {"trunc", 1, fnTrunc},     {"trunc", 2, fnTrunc},
        {"abs", 1, fnNumber<0>},      {"floor", 1, fnNumber<1>}, {"ceil", 1, fnNumber<2>},
        {"sign", 1, fnNumber<3>},     {"mod", 2, fnMod},
    };
    const auto check = [](int rc, const char *name) {
        if (rc != SQLITE_OK)
            throw db::DbError(QStringLiteral("Cannot register the function %1: %2")
                                  .arg(QString::fromLatin1(name), QString::fromUtf8(sqlite3_errstr(rc))));
    };
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (const Fn &f : fns)
        check(sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr),
              f.name);
    check(sqlite3_create_window_function(db, "sum", 1, flags, nullptr, stepSum<1>, valueSum<false>,
                                         valueSum<false>, stepSum<-1>, nullptr),
          "sum");
    check(sqlite3_create_window_function(db, "avg", 1, flags, nullptr, stepSum<1>, valueSum<true>,
                                         valueSum<true>, stepSum<-1>, nullptr),
          "avg");
}

} // namespace enterprise
