/*
 * Converts doubles to text and back using the separators in the shared settings. A finite value is
 * first broken into sign, decimal digits and exponent, and rounding works on those digits, so
 * binary remainders beyond the requested precision do not sway a half. The integer and fraction
 * texts are then built from the digits and joined with the separators. Format strings are split
 * into sections, parsed and cached before a value is applied to them. Reading goes the other way:
 * the text is checked and rewritten in plain ASCII, then parsed independently of the locale.
 */
#include "text/numberformat.h"

#include "text/formatsettings.h"

#include <QHash>
#include <QStringList>

#include <vector>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace text
{

namespace
{

// value = 0.digits * 10^exponent; digits has no leading zero unless the value is zero (then it is empty).
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Scientific notation with precision - 1 decimals yields exactly the wanted significant digits.
// 1234.5 prints as 1.23450000000000e+03, which becomes digits "12345" and exponent 4. At 15 digits
// 1.005 becomes "1005", although the stored double lies slightly below it.
Decimal toDecimal(double value, int precision = 15)
{
    Decimal d;
    d.negative = std::signbit(value);
    value = std::fabs(value);
    if (value == 0.0) return d;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
    std::string s(buf, res.ptr);
    const auto e = s.find('e');
    int exp10 = std::stoi(s.substr(e + 1));
    for (char c : s.substr(0, e))
        if (c >= '0' && c <= '9') d.digits.push_back(c);
    // The printed form has one digit before the point, while Decimal has none, hence one more.
    d.exponent = exp10 + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Rounds half away from zero so that at most `decimals` digits follow the decimal point.
void roundTo(Decimal &d, int decimals)
{
    // Number of leading digits that survive. For 1.005 at two decimals it is 1 + 2 = 3, so the
    // fourth digit, '5', decides and "100" becomes "101".
    const int keep = d.exponent + decimals;
    if (keep >= static_cast<int>(d.digits.size())) return;
    // The first significant digit lies at least two places beyond the last one kept, so even a 9
    // there cannot round up. With keep at 0 it still can: 0.5 at no decimals becomes 1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        // Every kept digit was a 9, or none was kept, so the carry needs a new leading digit:
        // 9.996 at two decimals goes from "999" to "1000" with exponent 2, which is 10.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) d.exponent = 0;
}

bool isZero(const Decimal &d)
{
    return d.digits.empty();
}

// Gives an empty text, not "0", for values below one; callers decide whether a zero is shown.
// Trailing zeros dropped from digits come back here: "12" with exponent 4 gives "1200".
QString integerPart(const Decimal &d)
{
    QString s;
    for (int i = 0; i < d.exponent; ++i)
        s += QLatin1Char(i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0');
    return s;
}

QString fractionPart(const Decimal &d)
{
    QString s;
    // A negative exponent counts the zeros between the point and the first digit: 0.05 is "5" with
    // exponent -1 and gives "05".
    for (int i = std::max(d.exponent, 0) - d.exponent; i > 0; --i)
        s += QLatin1Char('0');
    for (int i = std::max(d.exponent, 0); i < static_cast<int>(d.digits.size()); ++i)
        s += QLatin1Char(d.digits[i]);
    return s;
}

QString groupThousands(const QString &digits)
{
    const QChar sep = formatSettings().thousandSeparator;
    if (sep.isNull()) return digits;
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // Counts from the right, so a separator goes in wherever a multiple of three digits
        // remains: 1234567 is split before 2 and before 5.
        if (i > 0 && (n - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

QString specialValue(double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

struct Section {
    QString prefix, suffix;
    int minInt = 0; // '0' placeholders before the point
    int minDec = 0; // up to the last '0' after the point
    int maxDec = 0; // '0' and '#' after the point
    bool thousands = false;
    bool hasDigits = false;
};

// A semicolon inside quotes does not split. The quotes stay in the text because parseSection needs
// them to recognise literals. The result has at least one section, which formatFloat relies on.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

// For "#,##0.0#" this gives minInt 1, minDec 1, maxDec 2 and thousands on. A '#' before the point
// adds no minimum, and a second point, or a comma after the point, is copied as ordinary text.
Section parseSection(const QString &fmt)
{
    Section s;
    bool afterPoint = false;
    int decPos = 0;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = fmt.indexOf(c, i + 1);
            const QString lit = fmt.mid(i + 1, end < 0 ? -1 : end - i - 1);
            (s.hasDigits ? s.suffix : s.prefix) += lit;
            // An unclosed quote takes the rest of the section as its literal and ends the loop.
            i = end < 0 ? fmt.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            s.hasDigits = true;
            if (!s.suffix.isEmpty()) // literals between placeholders stay where they stood
                s.prefix += s.suffix, s.suffix.clear();
            if (afterPoint) {
                ++decPos;
                s.maxDec = decPos;
                if (c == QLatin1Char('0')) s.minDec = decPos;
            } else if (c == QLatin1Char('0')) {
                ++s.minInt;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            s.hasDigits = true;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            s.thousands = true;
        } else {
            (s.hasDigits ? s.suffix : s.prefix) += c;
        }
    }
    return s;
}

// Ignores the sign, which formatFloat has already dealt with. The Decimal is taken by value
// because rounding changes it.
QString applySection(const Section &s, Decimal d)
{
    if (!s.hasDigits) return s.prefix + s.suffix;
    roundTo(d, s.maxDec);
    QString ip = integerPart(d);
    // Padding comes before grouping so that added zeros are grouped too: 12 under "0,000" gives
    // "0.012" with the default separators. Without a '0' before the point nothing is added, and
    // 0.5 under "#.00" gives ",50".
    while (ip.size() < s.minInt)
        ip.prepend(QLatin1Char('0'));
    if (s.thousands) ip = groupThousands(ip);
    QString fp = fractionPart(d).left(s.maxDec);
    while (fp.size() < s.minDec)
        fp += QLatin1Char('0');
    QString out = s.prefix + ip;
    if (!fp.isEmpty()) out += formatSettings().decimalSeparator + fp;
    return out + s.suffix;
}

// The two vectors run in parallel; empty marks sections with no text at all, for which formatFloat
// falls back to the first section.
struct ParsedFormat {
    std::vector<Section> sections;
    std::vector<bool> empty;
};

// Reports format the same few strings thousands of times: each is parsed once (user-interface thread only).
const ParsedFormat &parsedFormat(const QString &format)
{
    static QHash<QString, ParsedFormat> cache;
    auto it = cache.constFind(format);
    if (it != cache.constEnd()) return *it;
    // Bounds the memory used by formats built at run time. Clearing or inserting can invalidate
    // references returned earlier, so a caller must finish with one before asking for another
    // format.
    if (cache.size() > 256) cache.clear();
    ParsedFormat parsed;
    for (const QString &section : splitSections(format)) {
        parsed.sections.push_back(parseSection(section));
        parsed.empty.push_back(section.isEmpty());
    }
    return *cache.insert(format, parsed);
}

} // namespace

QString formatFloat(const QString &format, double value)
{
    if (!std::isfinite(value)) return specialValue(value);
    if (format.isEmpty()) return floatToStr(value);
    const ParsedFormat &f = parsedFormat(format);
    const Section &pos = f.sections[0];
    Decimal d = toDecimal(value);
    // The first section's decimals decide whether the value counts as zero, whichever section is
    // applied in the end. The unrounded d is kept because another section may show more decimals.
    Decimal rounded = d;
    roundTo(rounded, pos.maxDec);
    if (isZero(rounded) && f.sections.size() > 2 && !f.empty[2]) {
        Decimal zero;
        return applySection(f.sections[2], zero);
    }
    // A value that rounds to zero gets no minus: -0.001 under "0.00" gives "0,00". A negative
    // section receives the magnitude alone and must supply its own sign, so -5 under "0.00;(0.00)"
    // gives "(5,00)".
    if (d.negative && !isZero(rounded)) {
        d.negative = false;
        if (f.sections.size() > 1 && !f.empty[1]) return applySection(f.sections[1], d);
        return QLatin1Char('-') + applySection(pos, d);
    }
    return applySection(pos, d);
}

QString floatToStrF(double value, FloatFormat format, int precision, int digits)
{
    if (!std::isfinite(value)) return specialValue(value);
    if (format == FloatFormat::General) return floatToStr(value);
    // Precision cuts significant digits before digits sets the decimals: 1234.5 with precision 2
    // and two decimals gives "1200,00" in Fixed.
    Decimal d = toDecimal(value, std::clamp(precision, 1, 17));
    roundTo(d, digits);
    QString ip = integerPart(d);
    if (ip.isEmpty()) ip = QStringLiteral("0");
    if (format == FloatFormat::Number) ip = groupThousands(ip);
    QString fp = fractionPart(d).left(digits);
    while (fp.size() < digits)
        fp += QLatin1Char('0');
    QString out = (d.negative && !isZero(d)) ? QStringLiteral("-") : QString();
    out += ip;
    if (digits > 0) out += formatSettings().decimalSeparator + fp;
    return out;
}

double roundHalfAwayFromZero(double value, int decimals)
{
    if (!std::isfinite(value)) return value;
    Decimal d = toDecimal(value);
    roundTo(d, decimals);
    if (isZero(d)) return 0.0;
    // Digits and exponent go back into a double through text, as in "0.101e1" for 1.01, so no
    // binary arithmetic disturbs the rounded result.
    const std::string text = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.exponent);
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded); // not the machine's locale, as strtod
    return rounded;
}

QString floatToStr(double value)
{
    if (!std::isfinite(value)) return specialValue(value);
    Decimal d = toDecimal(value);
    if (isZero(d)) return QStringLiteral("0");
    const QString sign = d.negative ? QStringLiteral("-") : QString();
    // Plain notation covers exponents from -4 to 15: 0.00001 is still written out, while 0.000001
    // becomes "1E-6" and 1e15 becomes "1E+15".
    if (d.exponent > 15 || d.exponent < -4) {
        // 1,5E-6 and 1,23456789012345E+20
        QString mant = QString(QLatin1Char(d.digits[0]));
        if (d.digits.size() > 1)
            mant += formatSettings().decimalSeparator + QString::fromStdString(d.digits.substr(1));
        const int e = d.exponent - 1;
        return sign + mant + (e < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
               QString::number(std::abs(e));
    }
    QString ip = integerPart(d);
    if (ip.isEmpty()) ip = QStringLiteral("0");
    const QString fp = fractionPart(d);
    return sign + ip + (fp.isEmpty() ? QString() : formatSettings().decimalSeparator + fp);
}

// Leaves *value untouched on failure, and value may be null when only the check is wanted.
bool tryStrToFloat(const QString &text, double *value)
{
    const QString t = text.trimmed();
    const QChar dec = formatSettings().decimalSeparator;
    std::string ascii;
    int i = 0;
    const int n = t.size();
    auto digitsAt = [&]() {
        int count = 0;
        while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
            ascii.push_back(static_cast<char>(t[i++].unicode())), ++count;
        return count;
    };
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ascii.push_back(static_cast<char>(t[i++].unicode()));
    int mantissa = digitsAt();
    if (i < n && t[i] == dec) {
        ascii.push_back('.');
        ++i;
        mantissa += digitsAt();
    }
    // Digits on either side of the separator are enough, so ",5" and "5," are accepted, but a lone
    // sign or separator is not.
    if (mantissa == 0) return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ascii.push_back('e');
        ++i;
        if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
            ascii.push_back(static_cast<char>(t[i++].unicode()));
        if (digitsAt() == 0) return false;
    }
    // Leftover characters reject the whole text, including a thousands separator: "1.234,5" stops
    // at the point under the default settings.
    if (i != n) return false;
    double v = 0;
    const char *first = ascii.data();
    // from_chars accepts a leading minus but no plus.
    if (*first == '+') ++first;
    auto res = std::from_chars(first, ascii.data() + ascii.size(), v);
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size()) return false;
    if (value) *value = v;
    return true;
}

double strToFloat(const QString &text)
{
    double v = 0;
    if (!tryStrToFloat(text, &v))
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

// Blanks around the number are ignored; a number outside the range of int also gives the default.
int strToIntDef(const QString &text, int defaultValue)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

} // namespace text
