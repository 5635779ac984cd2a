#include "enterprise/oraclenumber.h"

// The library comes in one build per calling convention; libbidgcc000 passes values, takes the rounding
// mode and the status flags as arguments (no global state, so threads need nothing more).
#define DECIMAL_CALL_BY_REFERENCE 0
#define DECIMAL_GLOBAL_ROUNDING 0
#define DECIMAL_GLOBAL_EXCEPTION_FLAGS 0
extern "C" {
#include <bid_conf.h>
#include <bid_functions.h>
}

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace enterprise
{

namespace
{

constexpr _IDEC_round kNearest = BID_ROUNDING_TO_NEAREST;
constexpr const char *kNumericOverflow = "ORA-01426: numeric overflow";

BID_UINT128 raw(const auto &bits)
{
    BID_UINT128 r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}

template <typename Bits> Bits cooked(const BID_UINT128 &r)
{
    Bits b;
    std::memcpy(&b, &r, sizeof b);
    return b;
}

// Numbers read from text or written as results stay within these places; beyond them ROUND and TRUNC change
// nothing (or give zero), and scaling by them is exact.
constexpr int kMaxPlaces = 700;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

OracleNumber::OracleNumber() : bits_(cooked<Bits>(bid128_from_int64(0))) {}

OracleNumber OracleNumber::fromInt(qint64 value)
{
    return OracleNumber(cooked<Bits>(bid128_from_int64(value)));
}

std::optional<ShortDecimal> OracleNumber::shortDecimal(double value)
{
    // Most stored values have a few decimals (weights one, percentages two): the shortest decimal is then
    // m x 10^-k with the smallest k for which m / 10^k reads back as the value (that division of two exact
    // doubles is correctly rounded, so it stands for the decimal's reading).
    static constexpr double kPowers[] = {1, 10, 100, 1000, 10000};
    for (int k = 0; k <= ShortDecimal::kMaxDecimals; ++k) {
        const double scaled = value * kPowers[k];
        if (!(std::fabs(scaled) < 9007199254740992.0)) break;
        const double m = std::nearbyint(scaled);
        if (m / kPowers[k] != value) continue;
        return ShortDecimal{static_cast<qint64>(m), k};
    }
    return std::nullopt;
}

OracleNumber OracleNumber::fromScaled(qint64 m, int decimals)
{
    const OracleNumber whole = fromInt(m);
    if (decimals == 0) return whole;
    _IDEC_flags flags = 0;
    return OracleNumber(cooked<Bits>(bid128_scalbn(raw(whole.bits_), -decimals, kNearest, &flags)));
}

OracleNumber OracleNumber::fromDouble(double value)
{
    if (const auto d = shortDecimal(value)) return fromScaled(d->digits, d->decimals);
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr; // shortest round trip
    *end = '\0';
    _IDEC_flags flags = 0;
    return OracleNumber(cooked<Bits>(bid128_from_string(text, kNearest, &flags)));
}

std::optional<OracleNumber> OracleNumber::fromText(std::string_view text)
{
    size_t from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    // sign? digits* (. digits*)? ((e|E) sign? digits+)? with at least one digit before the exponent
    size_t i = from;
    if (i < to && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < to && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < to && text[i] == '.') {
        ++i;
        while (i < to && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < to && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < to && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < to && text[i] >= '0' && text[i] <= '9')
            ++i, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != to) return std::nullopt;
    std::string copy(text.substr(from, to - from));
    _IDEC_flags flags = 0;
    const OracleNumber n(cooked<Bits>(bid128_from_string(copy.data(), kNearest, &flags)));
    if (!n.isFinite()) return std::nullopt;
    return n;
}

std::optional<OracleNumber> OracleNumber::fromValue(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return fromInt(sqlite3_value_int64(value));
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(value);
        if (!std::isfinite(d)) return std::nullopt;
        return fromDouble(d);
    }
    case SQLITE_TEXT: {
        const char *t = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return fromText(std::string_view(t, static_cast<size_t>(sqlite3_value_bytes(value))));
    }
    default:
        return std::nullopt;
    }
}

OracleNumber OracleNumber::operator+(const OracleNumber &o) const
{
    _IDEC_flags flags = 0;
    return OracleNumber(cooked<Bits>(bid128_add(raw(bits_), raw(o.bits_), kNearest, &flags)));
}

OracleNumber OracleNumber::operator-(const OracleNumber &o) const
{
    _IDEC_flags flags = 0;
    return OracleNumber(cooked<Bits>(bid128_sub(raw(bits_), raw(o.bits_), kNearest, &flags)));
}

OracleNumber OracleNumber::operator*(const OracleNumber &o) const
{
    _IDEC_flags flags = 0;
    return OracleNumber(cooked<Bits>(bid128_mul(raw(bits_), raw(o.bits_), kNearest, &flags)));
}

OracleNumber OracleNumber::operator/(const OracleNumber &o) const
{
    _IDEC_flags flags = 0;
    return OracleNumber(cooked<Bits>(bid128_div(raw(bits_), raw(o.bits_), kNearest, &flags)));
}

OracleNumber OracleNumber::operator-() const
{
    return OracleNumber(cooked<Bits>(bid128_negate(raw(bits_))));
}

namespace
{

// x cut to a whole number of 10^-places by `toWhole` (one of the library's round_integral functions).
BID_UINT128 atPlaces(const BID_UINT128 &x, int places, BID_UINT128 (*toWhole)(BID_UINT128, _IDEC_flags *))
{
    _IDEC_flags flags = 0;
    const BID_UINT128 scaled = bid128_scalbn(x, places, kNearest, &flags);
    return bid128_scalbn(toWhole(scaled, &flags), -places, kNearest, &flags);
}

} // namespace

OracleNumber OracleNumber::rounded(int places) const
{
    if (places > kMaxPlaces) return *this;
    if (places < -kMaxPlaces) return OracleNumber();
    return OracleNumber(cooked<Bits>(atPlaces(raw(bits_), places, bid128_round_integral_nearest_away)));
}

OracleNumber OracleNumber::truncated(int places) const
{
    if (places > kMaxPlaces) return *this;
    if (places < -kMaxPlaces) return OracleNumber();
    return OracleNumber(cooked<Bits>(atPlaces(raw(bits_), places, bid128_round_integral_zero)));
}

OracleNumber OracleNumber::floor() const
{
    _IDEC_flags flags = 0;
    return OracleNumber(cooked<Bits>(bid128_round_integral_negative(raw(bits_), &flags)));
}

OracleNumber OracleNumber::ceil() const
{
    _IDEC_flags flags = 0;
    return OracleNumber(cooked<Bits>(bid128_round_integral_positive(raw(bits_), &flags)));
}

OracleNumber OracleNumber::abs() const
{
    return OracleNumber(cooked<Bits>(bid128_abs(raw(bits_))));
}

int OracleNumber::sign() const
{
    if (bid128_isZero(raw(bits_))) return 0;
    return bid128_isSigned(raw(bits_)) ? -1 : 1;
}

bool OracleNumber::isFinite() const
{
    return bid128_isFinite(raw(bits_));
}

int OracleNumber::compare(const OracleNumber &o) const
{
    _IDEC_flags flags = 0;
    if (bid128_quiet_less(raw(bits_), raw(o.bits_), &flags)) return -1;
    return bid128_quiet_equal(raw(bits_), raw(o.bits_), &flags) ? 0 : 1;
}

std::optional<qint64> OracleNumber::toInt64() const
{
    _IDEC_flags flags = 0;
    const BID_UINT128 whole = bid128_round_integral_zero(raw(bits_), &flags);
    if (!bid128_quiet_equal(whole, raw(bits_), &flags)) return std::nullopt;
    flags = 0;
    const qint64 value = bid128_to_int64_int(whole, &flags);
    if (flags & BID_INVALID_EXCEPTION) return std::nullopt;
    return value;
}

double OracleNumber::toDouble() const
{
    _IDEC_flags flags = 0;
    return bid128_to_binary64(raw(bits_), kNearest, &flags);
}

std::string OracleNumber::toString() const
{
    // The library writes [+-]<coefficient>E[+-]<exponent>.
    char text[128];
    _IDEC_flags flags = 0;
    bid128_to_string(text, raw(bits_), &flags);
    const char *e = std::strchr(static_cast<const char *>(text), 'E');
    if (!e) return text; // infinity or NaN: never a result (callers check isFinite)
    const bool negative = text[0] == '-';
    std::string digits(static_cast<const char *>(text) + 1, e);
    int exponent = std::atoi(e + 1);
    while (digits.size() > 1 && digits.back() == '0' && exponent < 0) {
        digits.pop_back();
        ++exponent;
    }
    if (digits == "0") return "0";
    std::string out = negative ? "-" : "";
    if (exponent >= 0) {
        out += digits;
        out.append(static_cast<size_t>(exponent), '0');
        return out;
    }
    const int point = static_cast<int>(digits.size()) + exponent; // digits left of the point
    if (point > 0) {
        out += digits.substr(0, static_cast<size_t>(point));
        out += '.';
        out += digits.substr(static_cast<size_t>(point));
    } else {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    }
    return out;
}

bool OracleNumber::inNumberRange() const
{
    // NUMBER holds magnitudes below 10^126.
    static const OracleNumber kLimit = *fromText("1e126");
    return isFinite() && abs().compare(kLimit) < 0;
}

bool OracleNumber::isWhole() const
{
    _IDEC_flags flags = 0;
    return isFinite() &&
           bid128_quiet_equal(bid128_round_integral_zero(raw(bits_), &flags), raw(bits_), &flags);
}

void OracleNumber::setResult(sqlite3_context *ctx) const
{
    if (!inNumberRange()) return sqlite3_result_error(ctx, kNumericOverflow, -1);
    if (const auto whole = toInt64()) return sqlite3_result_int64(ctx, *whole);
    // Past a 64-bit integer, or with more whole digits than a double holds (10^15 and beyond), a double would
    // lose digits: the exact decimal's text, which the next reader (these functions, a field read as a
    // number) takes back as the same number.
    static const OracleNumber kDoubleWholeDigits = fromInt(1000000000000000);
    if (isWhole() || abs().compare(kDoubleWholeDigits) >= 0) {
        const std::string text = toString();
        return sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    sqlite3_result_double(ctx, toDouble());
}

} // namespace enterprise
