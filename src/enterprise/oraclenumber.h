#pragma once

#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>

struct sqlite3_value;
struct sqlite3_context;

namespace enterprise
{

// A double's value as a whole number of 10^-decimals units.
struct ShortDecimal {
    static constexpr int kMaxDecimals = 4;
    qint64 digits;
    int decimals;
};

// An Oracle NUMBER: an exact decimal of 34 significant digits (IEEE 754 decimal128, Intel's decimal
// floating-point library). SQLite stores a number as a whole number or a binary double; a double is read as
// the shortest decimal that reads back as it (100.3, not 100.299999999999997), so that sums, products and
// rounding give what Oracle gives on the decimal the user typed. Nothing here follows the process's locale.
class OracleNumber
{
public:
    OracleNumber(); // zero
    static OracleNumber fromInt(qint64 value);
    // The shortest decimal that reads back as `value`; `value` must be finite.
    static OracleNumber fromDouble(double value);
    // digits x 10^-decimals, exactly.
    static OracleNumber fromScaled(qint64 digits, int decimals);
    // The decimal fromDouble reads a double as, when it has at most ShortDecimal::kMaxDecimals decimals.
    static std::optional<ShortDecimal> shortDecimal(double value);
    // Oracle's reading of text as a number: optional blanks around an optional sign, digits with at most one
    // point, an optional exponent. Infinity, NaN, hexadecimal and thousands separators are no numbers.
    static std::optional<OracleNumber> fromText(std::string_view text);
    // A stored value: a whole number, a double, or text that is a number; nothing for NULL, blobs and other
    // text.
    static std::optional<OracleNumber> fromValue(sqlite3_value *value);

    OracleNumber operator+(const OracleNumber &o) const;
    OracleNumber operator-(const OracleNumber &o) const;
    OracleNumber operator*(const OracleNumber &o) const;
    // `o` must not be zero.
    OracleNumber operator/(const OracleNumber &o) const;
    OracleNumber operator-() const;

    // Half away from zero at `places` decimals (negative: left of the point), as Oracle's ROUND.
    OracleNumber rounded(int places) const;
    // Toward zero at `places` decimals, as Oracle's TRUNC.
    OracleNumber truncated(int places) const;
    OracleNumber floor() const;
    OracleNumber ceil() const;
    OracleNumber abs() const;

    int sign() const; // -1, 0 or 1
    bool isZero() const { return sign() == 0; }
    bool isFinite() const;
    // Within Oracle NUMBER's range: a magnitude below 10^126.
    bool inNumberRange() const;
    bool isWhole() const;
    int compare(const OracleNumber &o) const; // -1, 0 or 1

    // The whole number, when the value is whole and fits.
    std::optional<qint64> toInt64() const;
    // The nearest double.
    double toDouble() const;
    // Plain decimal text without exponent or trailing zeros: "-0.5", "200.4", "3".
    std::string toString() const;

    // The value as a result of an SQL function: a whole number as an integer, past a 64-bit integer or at
    // 10^15 and beyond with decimals as its exact text, anything else as the nearest double (which the next
    // reader takes back as this decimal when it has at most 15 digits). Beyond NUMBER's range ORA-01426.
    void setResult(sqlite3_context *ctx) const;

private:
    // The decimal128's bits, copied in and out of the library's 16-byte aligned type: a number may live in
    // memory that SQLite aligns to 8 bytes only (an aggregate's context).
    struct Bits {
        quint64 w[2];
    };
    explicit OracleNumber(Bits bits) : bits_(bits) {}
    Bits bits_;
};

} // namespace enterprise
