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
    unsigned roles;
};

constexpr unsigned kClauseWord = kClause | kNoOperand | kNoCall | kEndsSelectList;
constexpr unsigned kSetWord = kClauseWord | kSetOperator | kEndsOrderBy;
constexpr unsigned kReserved = kNoOperand | kNoCall;

// Sorted by word, for a binary search.
constexpr Keyword kKeywords[] = {
    {"ALL", kReserved},
    {"AND", kReserved},
    {"ANY", kReserved},
    {"AS", kReserved},
    {"ASC", kReserved},
    {"BETWEEN", kReserved},
    {"BY", kReserved | kEndsSelectList},
    {"CASE", kNoCall},
    {"CONNECT", kClauseWord},
    {"DELETE", kReserved},
    {"DESC", kReserved},
    {"DISTINCT", kReserved},
    {"ELSE", kReserved},
    {"END", kReserved},
    {"ESCAPE", kReserved},
    {"EXCEPT", kSetWord},
    {"EXISTS", kReserved},
    {"FOR", kEndsOrderBy | kLocking},
    {"FROM", kClauseWord},
    {"GROUP", kClauseWord},
    {"HAVING", kClauseWord},
    {"IN", kReserved},
    {"INSERT", kReserved},
    {"INTERSECT", kSetWord},
    {"INTO", kReserved | kEndsSelectList},
    {"IS", kReserved},
    {"JOIN", kReserved},
    {"LIKE", kReserved},
    {"LIMIT", kClauseWord | kEndsOrderBy},
    {"MINUS", kSetWord},
    {"NOT", kReserved},
    {"ON", kReserved},
    {"OR", kReserved},
    {"ORDER", kClauseWord},
    {"OVER", kReserved | kWindow},
    {"PRIOR", kReserved},
    {"RANGE", kEndsOrderBy},
    {"RETURN", kReserved},
    {"ROWS", kEndsOrderBy},
    {"SELECT", kReserved | kBeginsQuery},
    {"SET", kReserved | kEndsSelectList},
    {"SOME", kReserved},
    {"START", kClauseWord},
    {"THEN", kReserved},
    {"UNION", kSetWord},
    {"UPDATE", kReserved},
    {"USING", kReserved},
    {"VALUES", kReserved | kEndsSelectList},
    {"WHEN", kReserved},
    {"WHERE", kClauseWord},
    {"WITH", kReserved | kBeginsQuery},
};

constexpr size_t kLongest = 9; // INTERSECT

constexpr int compare(const char *a, const char *b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

constexpr bool sortedAndShort()
{
    for (size_t k = 0; k < std::size(kKeywords); ++k) {
        if (std::char_traits<char>::length(kKeywords[k].word) > kLongest) return false;
        if (k > 0 && compare(kKeywords[k - 1].word, kKeywords[k].word) >= 0) return false;
    }
    return true;
}
static_assert(sortedAndShort(), "keywords sorted, none longer than kLongest");

} // namespace

unsigned keywordRoles(const Token &t)
{
    if (t.kind != Kind::Word || t.text.size() > static_cast<int>(kLongest)) return 0;
    char upper[kLongest + 1] = {};
    for (int i = 0; i < t.text.size(); ++i) {
        const char16_t c = t.text[i].unicode();
        if (c >= u'a' && c <= u'z')
            upper[i] = static_cast<char>(c - u'a' + u'A');
        else if (c < 0x80)
            upper[i] = static_cast<char>(c);
        else
            return 0;
    }
    const auto it =
        std::lower_bound(std::begin(kKeywords), std::end(kKeywords), upper,
                         [](const Keyword &k, const char *w) { return std::strcmp(k.word, w) < 0; });
    return it != std::end(kKeywords) && std::strcmp(it->word, upper) == 0 ? it->roles : 0;
}

} // namespace enterprise::oracle
