#pragma once

// The one table of Oracle's keywords that the translator's passes read: which words begin a clause, which are
// never an operand, which end a select list or an ORDER BY list. A pass asks the table, never a list of its
// own.

#include "enterprise/oracletokens.h"

namespace enterprise::oracle
{

enum KeywordRole : unsigned {
    kClause = 1u << 0,         // begins a clause of a query block: FROM, WHERE, GROUP, ORDER, UNION ...
    kSetOperator = 1u << 1,    // joins two query blocks: UNION, MINUS, EXCEPT, INTERSECT
    kNoOperand = 1u << 2,      // never an operand, and a parenthesis after it is no call: AND, IN, LIKE ...
    kNoCall = 1u << 3,         // a parenthesis after it is no call (every kNoOperand word, and CASE)
    kEndsSelectList = 1u << 4, // a select list ends before it (every clause word, BY, SET, VALUES, INTO)
    kEndsOrderBy = 1u << 5,    // an ORDER BY list ends before it: LIMIT, ROWS, RANGE, FOR, the set operators
    kWindow = 1u << 6,         // an analytic call's window follows it: OVER
    kBeginsQuery = 1u << 7,    // a query begins with it: SELECT, WITH
    kLocking = 1u << 8,        // FOR UPDATE's clause begins with it: FOR
};

// The roles of a word token; 0 for any other token.
unsigned keywordRoles(const Token &t);

inline bool hasRole(const Token &t, KeywordRole role)
{
    return (keywordRoles(t) & role) != 0;
}

} // namespace enterprise::oracle
