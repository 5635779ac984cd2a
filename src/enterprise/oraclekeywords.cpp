/*
 * Looks a token up in one constant table of upper-case words and hands back either the word's
 * identifier or its set of role bits. Both public functions go through the same binary search,
 * which first folds the token to ASCII upper case in a stack buffer. The search relies on the
 * table's order and on a longest word length, and both are checked while compiling, so a misplaced
 * entry stops the build instead of making lookups miss.
 */
#include "enterprise/oraclekeywords.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace enterprise::oracle
{

namespace
{

struct Keyword {
    const char *word;
    Kw id;
    // KeywordRole bits joined by |. 0 is a valid value: the word is recognised but restricts
    // nothing, as with DATE.
    unsigned roles;
};

constexpr unsigned kClauseWord = kClause | kNoOperand | kNoCall | kEndsSelectList;
// LIMIT also ends an ORDER BY list but joins no query blocks, so its entry adds kEndsOrderBy to
// kClauseWord instead of using this.
constexpr unsigned kSetWord = kClauseWord | kSetOperator | kEndsOrderBy;
constexpr unsigned kReserved = kNoOperand | kNoCall;

// Sorted by word, for a binary search.
constexpr Keyword kKeywords[] = {
    {"ALL", Kw::All, kReserved},
    {"AND", Kw::And, kReserved},
    {"ANY", Kw::Any, kReserved},
    {"AS", Kw::As, kReserved},
    {"ASC", Kw::Asc, kReserved},
    {"BEGIN", Kw::Begin, 0},
    {"BETWEEN", Kw::Between, kReserved},
    {"BY", Kw::By, kReserved | kEndsSelectList},
    {"CASE", Kw::Case, kNoCall},
    {"CAST", Kw::Cast, 0},
    {"CONNECT", Kw::Connect, kClauseWord | kUnsupported},
    {"CURRENT_DATE", Kw::CurrentDate, kUnsupported},
    {"CURRENT_TIMESTAMP", Kw::CurrentTimestamp, kUnsupported},
    {"DATE", Kw::Date, 0},
    {"DECODE", Kw::Decode, 0},
    {"DELETE", Kw::Delete, kReserved},
    {"DENSE_RANK", Kw::DenseRank, 0},
    {"DESC", Kw::Desc, kReserved},
    {"DISTINCT", Kw::Distinct, kReserved},
    {"ELSE", Kw::Else, kReserved},
    {"END", Kw::End, kReserved},
    {"ESCAPE", Kw::Escape, kReserved},
    {"EXCEPT", Kw::Except, kSetWord},
    {"EXISTS", Kw::Exists, kReserved},
    {"FIRST", Kw::First, 0},
    {"FOR", Kw::For, kEndsOrderBy | kLocking},
    {"FROM", Kw::From, kClauseWord},
    {"GROUP", Kw::Group, kClauseWord},
    {"HAVING", Kw::Having, kClauseWord},
    {"IDENTIFIED", Kw::Identified, 0},
    {"IN", Kw::In, kReserved},
    {"INSERT", Kw::Insert, kReserved},
    {"INTERSECT", Kw::Intersect, kSetWord},
    {"INTERVAL", Kw::Interval, 0},
    {"INTO", Kw::Into, kReserved | kEndsSelectList},
    {"IS", Kw::Is, kReserved},
    {"JOIN", Kw::Join, kReserved},
    {"KEEP", Kw::Keep, 0},
    {"LAST", Kw::Last, 0},
    {"LEVEL", Kw::Level, kUnsupported},
    {"LIKE", Kw::Like, kReserved},
    {"LIMIT", Kw::Limit, kClauseWord | kEndsOrderBy},
    {"LOCKED", Kw::Locked, 0},
    {"MAX", Kw::Max, 0},
    {"MIN", Kw::Min, 0},
    {"MINUS", Kw::Minus, kSetWord},
    {"NOT", Kw::Not, kReserved},
    {"NOWAIT", Kw::Nowait, 0},
    {"NULL", Kw::Null, 0},
    {"NULLS", Kw::Nulls, 0},
    {"OF", Kw::Of, 0},
    {"ON", Kw::On, kReserved},
    {"OR", Kw::Or, kReserved},
    {"ORDER", Kw::Order, kClauseWord},
    {"OVER", Kw::Over, kReserved | kWindow},
    {"PRIOR", Kw::Prior, kReserved},
    {"RANGE", Kw::Range, kEndsOrderBy},
    {"RETURN", Kw::Return, kReserved},
    {"ROLE", Kw::Role, 0},
    {"ROWNUM", Kw::Rownum, kUnsupported},
    {"ROWS", Kw::Rows, kEndsOrderBy},
    {"SELECT", Kw::Select, kReserved | kBeginsQuery},
    {"SET", Kw::Set, kReserved | kEndsSelectList},
    {"SKIP", Kw::Skip, 0},
    {"SOME", Kw::Some, kReserved},
    {"START", Kw::Start, kClauseWord},
    {"SYSDATE", Kw::Sysdate, 0},
    {"SYSTIMESTAMP", Kw::Systimestamp, kUnsupported},
    {"THEN", Kw::Then, kReserved},
    {"TIMESTAMP", Kw::Timestamp, 0},
    {"UNION", Kw::Union, kSetWord},
    {"UPDATE", Kw::Update, kReserved},
    {"USER", Kw::User, 0},
    {"USING", Kw::Using, kReserved},
    {"VALUES", Kw::Values, kReserved | kEndsSelectList},
    {"WAIT", Kw::Wait, 0},
    {"WHEN", Kw::When, kReserved},
    {"WHERE", Kw::Where, kClauseWord},
    {"WITH", Kw::With, kReserved | kBeginsQuery},
};

// Sizes the buffer in find(); raise it when adding a longer word, or the static_assert fails.
constexpr size_t kLongest = 17; // CURRENT_TIMESTAMP

constexpr int compare(const char *a, const char *b)
{
    // A word that is a prefix of another sorts first: for AS and ASC the loop stops at the end of
    // AS, and 0 - 'C' is negative.
    while (*a && *a == *b)
        ++a, ++b;
    // Compared as unsigned char, as strcmp does, so the order checked here is the one the search
    // uses.
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

constexpr bool sortedAndShort()
{
    for (size_t k = 0; k < std::size(kKeywords); ++k) {
        if (std::char_traits<char>::length(kKeywords[k].word) > kLongest) return false;
        // >= 0 rejects duplicates as well as words out of order.
        if (k > 0 && compare(kKeywords[k - 1].word, kKeywords[k].word) >= 0) return false;
    }
    return true;
}
static_assert(sortedAndShort(), "keywords sorted, none longer than kLongest");

// Returns an entry of the static table, or null. Only Word tokens can match, so a quoted
// identifier spelled like a keyword is not one.
const Keyword *find(const Token &t)
{
    // The length test comes before the copy: at most 17 characters go into 18 zeroed bytes, which
    // leaves the terminator strcmp needs.
    if (t.kind != Kind::Word || t.text.size() > static_cast<int>(kLongest)) return nullptr;
    char upper[kLongest + 1] = {};
    for (int i = 0; i < t.text.size(); ++i) {
        // Tested at full 16-bit width, because a narrowing cast could turn another letter into an
        // ASCII one: U+0141 would become 'A'.
        const char16_t c = t.text[i].unicode();
        if (c >= u'a' && c <= u'z')
            upper[i] = static_cast<char>(c - u'a' + u'A');
        else if (c < 0x80)
            upper[i] = static_cast<char>(c);
        else
            return nullptr;
    }
    const auto it =
        std::lower_bound(std::begin(kKeywords), std::end(kKeywords), upper,
                         [](const Keyword &k, const char *w) { return std::strcmp(k.word, w) < 0; });
    // lower_bound gives the first word not less than the token, which may be a different one: FORM
    // lands on FROM, so equality is still checked.
    return it != std::end(kKeywords) && std::strcmp(it->word, upper) == 0 ? it : nullptr;
}

} // namespace

// 0 can also mean a keyword without roles; keyword() tells the two apart.
unsigned keywordRoles(const Token &t)
{
    const Keyword *k = find(t);
    return k ? k->roles : 0;
}

Kw keyword(const Token &t)
{
    const Keyword *k = find(t);
    return k ? k->id : Kw::None;
}

} // namespace enterprise::oracle
