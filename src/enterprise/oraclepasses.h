#pragma once

// The translator's passes over a statement's tokens, in the order translateQuery runs them: each one
// construct of Oracle that the embedded database spells differently, each in its own file. The last step,
// writing the text with Oracle's operators as calls, is oracleexpressions.h.

#include "enterprise/oracletokens.h"

namespace enterprise::oracle
{

// Refuses by name and position what the embedded database cannot run as Oracle would: unknown functions and
// wrong argument counts, CAST, TIMESTAMP and INTERVAL literals, pseudo-columns, numbers beyond a double, bad
// DATE literals, KEEP clauses of another form (oraclesupported.cpp).
void checkSupported(const Source &src, Tokens &ts);

// MIN(x) / MAX(x) KEEP (...) -> korva_keep(x, key, mode), an aggregate of the connection
// (oraclesupported.cpp).
void translateKeep(const Source &src, Tokens &ts);

// Package routines, schema-qualified tables, USER and SYSDATE, DATE literals, MINUS, '' (oraclenames.cpp).
void translateNames(Tokens &ts);

// (+) outer joins: per query block, the optional tables move from the FROM list to LEFT JOINs
// (oracleouterjoins.cpp).
bool containsPlusMarkerDeep(const Tokens &ts);
void translateOuterJoins(const Source &src, Tokens &ts);

// ORDER BY items get Oracle's null placement: last ascending, first descending (oracleorderby.cpp).
void translateOrderBy(Tokens &ts);

} // namespace enterprise::oracle
