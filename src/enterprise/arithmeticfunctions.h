#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_value;

namespace enterprise
{

// Oracle's arithmetic on a connection, in exact decimals (see OracleNumber): korva_arith (+ and - on numbers
// and dates), korva_mul (* and /), ROUND, TRUNC, ABS, FLOOR, CEIL, SIGN, MOD, and the aggregates SUM and AVG
// (also as window functions). Text that is no number is ORA-01722, a division by zero ORA-01476.
void registerArithmeticFunctions(sqlite3 *db);

// A stored value as a double when it is a number or text that Oracle reads as one (never infinity or NaN).
bool numericValue(sqlite3_value *v, double *out);

// A number as Oracle writes it in text: no trailing zeros, no zero before the point (.5, -.5).
QString oracleNumberText(sqlite3_value *v);

} // namespace enterprise
