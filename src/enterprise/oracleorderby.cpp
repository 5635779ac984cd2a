/*
 * Writes Oracle's null placement out in each ORDER BY, because SQLite counts a null as the
 * smallest value and would put it first ascending and last descending. translateOrderBy appends
 * the words to the queries' own items through placeNulls, then has windows search the statement's
 * token lists for OVER (...), whose items windowOrderBy cuts apart and passes to the same
 * placeNulls.
 */
#include "enterprise/oraclepasses.h"

namespace enterprise::oracle
{

namespace
{

// NULLS LAST / FIRST after an item's last word unless it says where nulls go.
void placeNulls(Tokens &item)
{
    int last = -1;
    for (int m = 0; m < static_cast<int>(item.size()); ++m) {
        // An item that places its nulls itself keeps its own choice.
        if (is(item[m], Kw::Nulls)) return;
        if (!insignificant(item[m])) last = m;
    }
    if (last < 0) return;
    static const Tokens first = sqlTokens(QStringLiteral(" NULLS FIRST")),
                        lastNulls = sqlTokens(QStringLiteral(" NULLS LAST"));
    const Tokens &nulls = is(item[last], Kw::Desc) ? first : lastNulls;
    // Goes in before trailing blanks and comments: behind a -- comment the words would become part
    // of it.
    item.insert(item.begin() + last + 1, nulls.begin(), nulls.end());
}

// A window's ORDER BY: its items up to the window's frame (ROWS, RANGE).
void windowOrderBy(Tokens &window)
{
    const int n = static_cast<int>(window.size());
    int order = 0;
    while (order < n && !is(window[order], Kw::Order))
        ++order;
    const int by = nextSignificant(window, order + 1);
    // Tested before any token is moved, so a window without ORDER BY stays as it was.
    if (order >= n || by >= n || !is(window[by], Kw::By)) return;
    int end = by + 1;
    while (end < n && !hasRole(window[end], kEndsOrderBy))
        ++end;
    Tokens out;
    out.reserve(window.size() + 8);
    out.insert(out.end(), std::make_move_iterator(window.begin()),
               std::make_move_iterator(window.begin() + by + 1));
    Tokens item;
    const auto flush = [&] {
        placeNulls(item);
        out.insert(out.end(), std::make_move_iterator(item.begin()), std::make_move_iterator(item.end()));
        item.clear();
    };
    for (int i = by + 1; i < end; ++i) {
        // Only commas between items show here; those of a call such as NVL(a, 0) lie inside its
        // Group.
        if (isOp(window[i], ",")) {
            flush();
            out.push_back(std::move(window[i]));
        } else {
            item.push_back(std::move(window[i]));
        }
    }
    flush();
    out.insert(out.end(), std::make_move_iterator(window.begin() + end),
               std::make_move_iterator(window.end()));
    window = std::move(out);
}

// The windows of analytic calls among the tokens: OVER (...).
void windows(Tokens &ts)
{
    for (int i = 0; i < static_cast<int>(ts.size()); ++i) {
        if (ts[i].kind == Kind::Group) {
            // The group after OVER is also reached here on a later turn, which finds windows
            // nested inside it.
            windows(ts[i].sub);
        } else if (hasRole(ts[i], kWindow)) {
            const int g = nextSignificant(ts, i + 1);
            if (g < static_cast<int>(ts.size()) && ts[g].kind == Kind::Group) windowOrderBy(ts[g].sub);
        }
    }
}

} // namespace

void translateOrderBy(Statement &st)
{
    for (const auto &q : st.queries)
        for (Tokens &item : q->orderBy)
            placeNulls(item);
    forEachTokens(st, windows);
}

} // namespace enterprise::oracle
