#pragma once

// The translator's passes, in the order translateQuery runs them: checkSupported over the tokens, then the
// statement tree (oracletree.h) and its transformations, each one construct of Oracle that SQL spells
// differently, each in its own file. A generator (sqldialect.h) writes the transformed tree.

#include "enterprise/oracletree.h"

namespace enterprise::oracle
{

// Refuses by name and position what the embedded database cannot run as Oracle would: unknown functions and
// wrong argument counts, CAST, TIMESTAMP and INTERVAL literals, pseudo-columns, numbers beyond a double, bad
// DATE literals, KEEP clauses of another form (oraclesupported.cpp).
void checkSupported(const Source &src, Tokens &ts);
// Whether the word names a supported function whose result is text (UPPER, SUBSTR ...).
bool isTextFunction(const Token &t);

// MIN(x) / MAX(x) KEEP (...) -> korva_keep(x, key, mode), an aggregate of the connection
// (oraclesupported.cpp).
void translateKeep(const Source &src, Statement &st);

// Package routines, schema-qualified tables, USER and SYSDATE, DATE literals, '', DELETE without FROM
// (oraclenames.cpp).
void translateNames(Statement &st);
// The same over a list of tokens that is no statement (a routine's arguments in a block).
void translateNames(Tokens &ts);

// (+) outer joins: in each query block, the optional FROM items become outer joins (oracleouterjoins.cpp).
void translateOuterJoins(const Source &src, Statement &st);

// ORDER BY items, of a query or an analytic call's window, get Oracle's null placement: last ascending, first
// descending (oracleorderby.cpp).
void translateOrderBy(Statement &st);

} // namespace enterprise::oracle
