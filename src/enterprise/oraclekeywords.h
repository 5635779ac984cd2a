#pragma once

// The one table of Oracle's keywords that the translator reads: which word a token is, which words begin a
// clause, which are never an operand, which end a select list or an ORDER BY list. A pass asks the table,
// never a list or a word of its own.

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
    kUnsupported =
        1u << 9, // what the embedded database cannot run as Oracle would: pseudo-columns, CONNECT BY
};

// The words of the table, so that a pass asks which keyword a word is rather than compare its text.
enum class Kw : unsigned char {
    None,
    All,
    And,
    Any,
    As,
    Asc,
    Begin,
    Between,
    By,
    Case,
    Cast,
    Connect,
    CurrentDate,
    CurrentTimestamp,
    Date,
    Decode,
    Delete,
    DenseRank,
    Desc,
    Distinct,
    Else,
    End,
    Escape,
    Except,
    Exists,
    First,
    For,
    From,
    Group,
    Having,
    Identified,
    In,
    Insert,
    Intersect,
    Interval,
    Into,
    Is,
    Join,
    Keep,
    Last,
    Level,
    Like,
    Limit,
    Locked,
    Max,
    Min,
    Minus,
    Not,
    Nowait,
    Null,
    Nulls,
    Of,
    On,
    Or,
    Order,
    Over,
    Prior,
    Range,
    Return,
    Role,
    Rownum,
    Rows,
    Select,
    Set,
    Skip,
    Some,
    Start,
    Sysdate,
    Systimestamp,
    Then,
    Timestamp,
    Union,
    Update,
    User,
    Using,
    Values,
    Wait,
    When,
    Where,
    With,
};

// The roles of a word token; 0 for any other token.
unsigned keywordRoles(const Token &t);

// Which keyword of the table a token is; Kw::None for any other token.
Kw keyword(const Token &t);

inline bool is(const Token &t, Kw k)
{
    return keyword(t) == k;
}

inline bool hasRole(const Token &t, KeywordRole role)
{
    return (keywordRoles(t) & role) != 0;
}

} // namespace enterprise::oracle
