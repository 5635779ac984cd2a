#pragma once

// Oracle's operators on the embedded database, and the statement's final text. Expressions are parsed by
// precedence climbing over the tokens of each parenthesis level (Oracle's ranks: the signs, then * and /,
// then
// + - and || alike, all left to right) and each chain of one rank is written as one call of a function the
// connection registers: a + b - c || d -> korva_arith(a, 1, b, -1, c, 0, d), a * b / c -> korva_mul(a, 1, b,
// -1, c), a chain of || alone -> nullif(korva_text(a) || korva_text(b), ''). + and - act on numbers and
// dates, text that is no number is refused (ORA-01722) where SQLite would take it for 0; * and / are exact
// decimals.

#include "enterprise/oracletokens.h"

#include <functional>

namespace enterprise::oracle
{

// Appends the SQLite text of the tokens to `out`, each Subquery token written by `subquery`.
void writeExpressions(const Source &src, QString &out, const Tokens &ts,
                      const std::function<void(const Token &)> &subquery);

// The same for PostgreSQL, whose numeric is exact: + - * as written, the left operand of / as numeric (a
// bigint column divides as a whole number there), || as a concatenation that skips nulls and gives null for
// '', DECODE as a CASE that matches null to null, NVL as COALESCE, the embedded database's names of the
// routines and tables as the server's (schema.routine, schema.table). A KEEP aggregate is refused.
void writePostgresExpressions(const Source &src, QString &out, const Tokens &ts,
                              const std::function<void(const Token &)> &subquery);

} // namespace enterprise::oracle
