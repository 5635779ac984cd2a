#include "enterprise/arithmeticfunctions.h"

#include "db/dberror.h"
#include "text/dateformat.h"

#include "enterprise/oraclenumber.h"
#include "enterprise/oracletranslator.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// One operand or operator code of a chain: a view of an SQL value, taken from the call's arguments or from a
// packed chain (valid while the call runs).
struct Arg {
    int type = SQLITE_NULL;
    qint64 whole = 0;
    double real = 0;
    std::string_view bytes; // text or blob
};

Arg argOf(sqlite3_value *v)
{
    Arg a;
    a.type = sqlite3_value_type(v);
    switch (a.type) {
    case SQLITE_INTEGER:
        a.whole = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        a.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        a.bytes = std::string_view(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                   static_cast<size_t>(sqlite3_value_bytes(v)));
        break;
    case SQLITE_BLOB:
        a.bytes = std::string_view(static_cast<const char *>(sqlite3_value_blob(v)),
                                   static_cast<size_t>(sqlite3_value_bytes(v)));
        break;
    default:
        break;
    }
    return a;
}

// A chain too long for one call (SQLite takes 127 arguments, and nests calls only some 30 deep) travels
// packed: korva_pack(x, ...) writes its arguments into a blob, korva_packs(p, ...) joins packs, so that a
// chain of any length is a shallow tree. Each value: its type byte, then 8 bytes (integer, real) or a 4-byte
// length and the bytes (text, blob).
void appendArg(std::string &pack, const Arg &a)
{
    pack += static_cast<char>(a.type);
    if (a.type == SQLITE_INTEGER) {
        pack.append(reinterpret_cast<const char *>(&a.whole), sizeof a.whole);
    } else if (a.type == SQLITE_FLOAT) {
        pack.append(reinterpret_cast<const char *>(&a.real), sizeof a.real);
    } else if (a.type == SQLITE_TEXT || a.type == SQLITE_BLOB) {
        const quint32 size = static_cast<quint32>(a.bytes.size());
        pack.append(reinterpret_cast<const char *>(&size), sizeof size);
        pack.append(a.bytes);
    }
}

bool unpack(std::string_view pack, std::vector<Arg> &out)
{
    size_t at = 0;
    const auto take = [&](void *to, size_t n) {
        if (pack.size() - at < n) return false;
        std::memcpy(to, pack.data() + at, n);
        at += n;
        return true;
    };
    while (at < pack.size()) {
        Arg a;
        a.type = static_cast<unsigned char>(pack[at++]);
        if (a.type == SQLITE_INTEGER) {
            if (!take(&a.whole, sizeof a.whole)) return false;
        } else if (a.type == SQLITE_FLOAT) {
            if (!take(&a.real, sizeof a.real)) return false;
        } else if (a.type == SQLITE_TEXT || a.type == SQLITE_BLOB) {
            quint32 size = 0;
            if (!take(&size, sizeof size) || pack.size() - at < size) return false;
            a.bytes = pack.substr(at, size);
            at += size;
        } else if (a.type != SQLITE_NULL) {
            return false;
        }
        out.push_back(a);
    }
    return true;
}

void fnPack(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    std::string pack;
    for (int i = 0; i < argc; ++i)
        appendArg(pack, argOf(argv[i]));
    sqlite3_result_blob64(ctx, pack.data(), pack.size(), SQLITE_TRANSIENT);
}

void fnPacks(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    std::string packs;
    for (int i = 0; i < argc; ++i)
        packs.append(static_cast<const char *>(sqlite3_value_blob(argv[i])),
                     static_cast<size_t>(sqlite3_value_bytes(argv[i])));
    sqlite3_result_blob64(ctx, packs.data(), packs.size(), SQLITE_TRANSIENT);
}

bool anyNull(std::span<const Arg> args)
{
    return std::any_of(args.begin(), args.end(), [](const Arg &a) { return a.type == SQLITE_NULL; });
}

QDateTime storedDate(const Arg &a)
{
    if (a.type != SQLITE_TEXT || a.bytes.size() != 19) return QDateTime();
    return dateTimeFromStorage(QString::fromLatin1(a.bytes.data(), 19));
}

std::optional<OracleNumber> numberOf(const Arg &a)
{
    switch (a.type) {
    case SQLITE_INTEGER:
        return OracleNumber::fromInt(a.whole);
    case SQLITE_FLOAT:
        if (!std::isfinite(a.real)) return std::nullopt;
        return OracleNumber::fromDouble(a.real);
    case SQLITE_TEXT:
        return OracleNumber::fromText(a.bytes);
    default:
        return std::nullopt;
    }
}

int codeOf(const Arg &a)
{
    return a.type == SQLITE_INTEGER ? static_cast<int>(a.whole) : static_cast<int>(a.real);
}

// An operand or result of korva_arith: SQL NULL, a number, a date or a text (what || makes).
struct ChainValue {
    enum class Kind { Null, Number, Date, Text } kind = Kind::Null;
    OracleNumber number;
    QDateTime date;
    QString text;
};

ChainValue chainValue(const Arg &a)
{
    ChainValue c;
    if (a.type == SQLITE_NULL) return c;
    c.date = storedDate(a);
    if (c.date.isValid()) {
        c.kind = ChainValue::Kind::Date;
    } else if (a.type == SQLITE_TEXT || a.type == SQLITE_BLOB) {
        c.kind = ChainValue::Kind::Text;
        c.text = QString::fromUtf8(a.bytes.data(), static_cast<qsizetype>(a.bytes.size()));
    } else if (const auto n = numberOf(a)) {
        c.kind = ChainValue::Kind::Number;
        c.number = *n;
    } else {
        // Infinity or NaN: written as Oracle writes them, no number to add.
        c.kind = ChainValue::Kind::Text;
        c.text = a.real != a.real ? QStringLiteral("NaN")
                 : a.real > 0     ? QStringLiteral("~")
                                  : QStringLiteral("-~");
    }
    return c;
}

// As Oracle writes a value into a concatenation: NULL as nothing, numbers without trailing zeros and without
// the zero before the point (.5), dates as stored.
QString concatText(const ChainValue &c)
{
    switch (c.kind) {
    case ChainValue::Kind::Null:
        return {};
    case ChainValue::Kind::Number: {
        QString t = QString::fromStdString(c.number.toString());
        if (t.startsWith(QLatin1String("0."))) t.remove(0, 1);
        if (t.startsWith(QLatin1String("-0."))) t.remove(1, 1);
        return t;
    }
    case ChainValue::Kind::Date:
        return dateTimeToStorage(c.date);
    case ChainValue::Kind::Text:
        return c.text;
    }
    return {};
}

// acc + b or acc - b on numbers and dates (text read as a number); nullptr or the error. NULLs are handled by
// the caller.
const char *addStep(ChainValue &acc, bool minus, ChainValue b)
{
    for (ChainValue *v : {&acc, &b})
        if (v->kind == ChainValue::Kind::Text) {
            const auto n = OracleNumber::fromText(v->text.toStdString());
            if (!n) return kInvalidNumber;
            v->kind = ChainValue::Kind::Number;
            v->number = *n;
        }
    const bool accDate = acc.kind == ChainValue::Kind::Date, bDate = b.kind == ChainValue::Kind::Date;
    if (accDate && bDate) {
        if (!minus) return "ORA-00975: date + date not allowed";
        acc.number = daysBetween(b.date, acc.date);
        acc.kind = ChainValue::Kind::Number;
    } else if (accDate || bDate) {
        if (bDate && minus) return kDateNotNumber;
        const QDateTime date = accDate ? acc.date : b.date;
        const OracleNumber days = accDate ? b.number : acc.number;
        const auto to = moved(date, minus ? -days : days);
        if (!to) return kYearRange;
        acc.kind = ChainValue::Kind::Date;
        acc.date = *to;
    } else {
        acc.number = minus ? acc.number - b.number : acc.number + b.number;
    }
    return nullptr;
}

// korva_arith(a, op, b, op, c, ...): a + b - c || d left to right, as Oracle ranks + - and || alike; op 1
// adds, -1 subtracts, 0 concatenates. Numbers add as decimals; a date plus or minus days is a date, a date
// minus a date the days between; text that is no number (nor a stored date) is ORA-01722; a NULL makes a sum
// NULL, and is nothing in a concatenation, whose empty result is NULL. One flat call for any chain, so that
// long chains nest no deeper than SQLite allows.
void arith(sqlite3_context *ctx, std::span<const Arg> args)
{
    const int argc = static_cast<int>(args.size());
    if (argc == 0) return sqlite3_result_null(ctx);
    bool concatenates = false;
    for (int k = 1; k < argc && !concatenates; k += 2)
        concatenates = codeOf(args[k]) == 0;
    if (!concatenates && anyNull(args)) return sqlite3_result_null(ctx);
    ChainValue acc = chainValue(args[0]);
    if (acc.kind == ChainValue::Kind::Text && argc > 1 && codeOf(args[1]) != 0 &&
        !OracleNumber::fromText(acc.text.toStdString()))
        return sqlite3_result_error(ctx, kInvalidNumber, -1);
    for (int k = 1; k + 1 < argc; k += 2) {
        const int op = codeOf(args[k]);
        ChainValue b = chainValue(args[k + 1]);
        if (op == 0) {
            const QString text = concatText(acc) + concatText(b);
            acc = ChainValue{};
            if (!text.isEmpty()) acc = ChainValue{ChainValue::Kind::Text, {}, {}, text};
            continue;
        }
        if (b.kind == ChainValue::Kind::Text && !OracleNumber::fromText(b.text.toStdString()))
            return sqlite3_result_error(ctx, kInvalidNumber, -1);
        if (acc.kind == ChainValue::Kind::Null || b.kind == ChainValue::Kind::Null) {
            acc = ChainValue{};
            continue;
        }
        if (const char *error = addStep(acc, op < 0, std::move(b)))
            return sqlite3_result_error(ctx, error, -1);
    }
    switch (acc.kind) {
    case ChainValue::Kind::Null:
        return sqlite3_result_null(ctx);
    case ChainValue::Kind::Date:
        return resultDate(ctx, acc.date);
    case ChainValue::Kind::Text: {
        const QByteArray utf8 = acc.text.toUtf8();
        return sqlite3_result_text(ctx, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    case ChainValue::Kind::Number:
        return acc.number.setResult(ctx);
    }
}

// korva_mul(a, op, b, op, c, ...): a * b / c left to right, op 1 multiplying and -1 dividing. A date is no
// factor (ORA-00932), a zero divisor ORA-01476.
void mul(sqlite3_context *ctx, std::span<const Arg> args)
{
    if (args.empty() || anyNull(args)) return sqlite3_result_null(ctx);
    const auto read = [&](const Arg &a) -> std::optional<OracleNumber> {
        if (storedDate(a).isValid()) {
            sqlite3_result_error(ctx, kDateNotNumber, -1);
            return std::nullopt;
        }
        auto n = numberOf(a);
        if (!n) sqlite3_result_error(ctx, kInvalidNumber, -1);
        return n;
    };
    std::optional<OracleNumber> acc = read(args[0]);
    if (!acc) return;
    for (size_t k = 1; k + 1 < args.size(); k += 2) {
        const auto b = read(args[k + 1]);
        if (!b) return;
        if (codeOf(args[k]) < 0) {
            if (b->isZero()) return sqlite3_result_error(ctx, kDivisorZero, -1);
            acc = *acc / *b;
        } else {
            acc = *acc * *b;
        }
    }
    acc->setResult(ctx);
}

// The chains' calls: their arguments, or one packed chain.
template <void (*Chain)(sqlite3_context *, std::span<const Arg>)>
void fnChain(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    constexpr int kOnStack = 127; // SQLite's usual limit for a call
    std::array<Arg, kOnStack> onStack;
    std::vector<Arg> onHeap(argc > kOnStack ? argc : 0);
    Arg *args = argc > kOnStack ? onHeap.data() : onStack.data();
    for (int i = 0; i < argc; ++i)
        args[i] = argOf(argv[i]);
    Chain(ctx, std::span<const Arg>(args, static_cast<size_t>(argc)));
}

template <void (*Chain)(sqlite3_context *, std::span<const Arg>)>
void fnChainPacked(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    std::vector<Arg> args;
    const Arg pack = argOf(argv[0]);
    if (pack.type != SQLITE_BLOB || !unpack(pack.bytes, args))
        return sqlite3_result_error(ctx, "korva: a packed chain is damaged", -1);
    Chain(ctx, args);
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
// take rows back out of the frame (the inverse step). Whole numbers and doubles of a few decimals (weights,
// halves of a head) add up as whole numbers of 10^-4 units, which is exact and many times cheaper than a
// decimal sum; the rest, and what would overflow, add up as decimals.
struct Accumulator {
    OracleNumber sum;
    qint64 units = 0; // of 10^-ShortDecimal::kMaxDecimals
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
    if (create && !acc->started) acc = new (p) Accumulator{OracleNumber(), 0, 0, true, false};
    return acc;
}

// Adds `digits` x 10^-decimals to the whole units when it fits.
bool addUnits(Accumulator *acc, qint64 digits, int decimals, int direction)
{
    static constexpr qint64 kScale[] = {10000, 1000, 100, 10, 1};
    static_assert(std::size(kScale) == ShortDecimal::kMaxDecimals + 1);
    qint64 units = 0, total = 0;
    if (__builtin_mul_overflow(digits, kScale[decimals], &units)) return false;
    // The builtins store the wrapped result even when they report the overflow: the total is kept only when
    // it fits, and the value then goes to the decimal sum instead.
    if (direction > 0 ? __builtin_add_overflow(acc->units, units, &total)
                      : __builtin_sub_overflow(acc->units, units, &total))
        return false;
    acc->units = total;
    return true;
}

template <int Direction> void stepSum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return;
    Accumulator *acc = accumulator(ctx, true);
    if (!acc) return sqlite3_result_error_nomem(ctx);
    if (acc->invalid) return;
    acc->count += Direction;
    if (type == SQLITE_INTEGER && addUnits(acc, sqlite3_value_int64(argv[0]), 0, Direction)) return;
    if (type == SQLITE_FLOAT)
        if (const auto d = OracleNumber::shortDecimal(sqlite3_value_double(argv[0]));
            d && addUnits(acc, d->digits, d->decimals, Direction))
            return;
    const auto x = OracleNumber::fromValue(argv[0]);
    if (!x) {
        acc->invalid = true;
        return;
    }
    acc->sum = Direction > 0 ? acc->sum + *x : acc->sum - *x;
}

template <bool Average> void valueSum(sqlite3_context *ctx)
{
    Accumulator *acc = accumulator(ctx, false);
    if (acc && acc->invalid) return sqlite3_result_error(ctx, kInvalidNumber, -1);
    if (!acc || acc->count == 0) return sqlite3_result_null(ctx);
    const OracleNumber sum = acc->sum + OracleNumber::fromScaled(acc->units, ShortDecimal::kMaxDecimals);
    if (Average)
        (sum / OracleNumber::fromInt(acc->count)).setResult(ctx);
    else
        sum.setResult(ctx);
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
        {"korva_arith", -1, fnChain<arith>},
        {"korva_mul", -1, fnChain<mul>},
        {"korva_arith_packed", 1, fnChainPacked<arith>},
        {"korva_mul_packed", 1, fnChainPacked<mul>},
        {"korva_pack", -1, fnPack},
        {"korva_packs", -1, fnPacks},
        {"round", 1, fnRound},
        {"round", 2, fnRound},
        {"trunc", 1, fnTrunc},
        {"trunc", 2, fnTrunc},
        {"abs", 1, fnNumber<0>},
        {"floor", 1, fnNumber<1>},
        {"ceil", 1, fnNumber<2>},
        {"sign", 1, fnNumber<3>},
        {"mod", 2, fnMod},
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
