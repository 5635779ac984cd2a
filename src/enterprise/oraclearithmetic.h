#pragma once

// Oracle's operators on the embedded database: || skipping nulls, + and - on numbers and dates, * and / as
// exact decimals, each chain one call of a function the connection registers (korva_text, korva_arith,
// korva_mul). Oracle ranks || with binary + and -, below * / and the signs.

#include "enterprise/oracletokens.h"

namespace enterprise::oracle
{

// The passes, in this order: + - and || first, which leaves each product whole inside one argument.
void translateArithmetic(const Source &src, Tokens &ts);
void translateProducts(const Source &src, Tokens &ts);

// The token one past the end of the signed primary or product that begins at ts[first] (the right operand
// of || or of + and -), or -1.
int concatRightEnd(const Tokens &ts, int first);

} // namespace enterprise::oracle
