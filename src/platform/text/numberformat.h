#pragma once

#include <QString>

namespace text
{

enum class FloatFormat { General, Fixed, Number };

// Formats with the format strings of the report definitions: sections "positive;negative;zero", '0' and '#'
// digit placeholders, '.' the decimal point, ',' anywhere before it turns on thousands separators, quoted and
// other characters are copied. Rounds half away from zero on the value's 15 significant digits.
QString formatFloat(const QString &format, double value);

// Fixed: no thousands separators; Number: with them. General ignores digits (as floatToStr).
QString floatToStrF(double value, FloatFormat format, int precision, int digits);

// The default text of a number: up to 15 significant digits, no trailing zeros ("0,5", "12").
QString floatToStr(double value);

// The value rounded as formatFloat rounds it to so many decimals (half away from zero on its 15 significant
// digits): 1.005 gives 1.01 where printf gives 1.00.
double roundHalfAwayFromZero(double value, int decimals);

// Reads a number written with the decimal separator of the settings (no thousands separators).
double strToFloat(const QString &text);
bool tryStrToFloat(const QString &text, double *value);

// Reads a whole number; a text that is not one gives the default.
int strToIntDef(const QString &text, int defaultValue);

} // namespace text
