#include "enterprise/oraclepasses.h"

#include "enterprise/oraclekeywords.h"

#include <algorithm>

namespace enterprise::oracle
{

// ORDER BY items get Oracle's null placement: last ascending, first descending.
void translateOrderBy(Tokens &ts)
{
    for (Token &t : ts)
        if (t.kind == Kind::Group) translateOrderBy(t.sub);
    if (std::none_of(ts.begin(), ts.end(), [](const Token &t) { return isWord(t, "ORDER"); })) return;
    // Each item gains four tokens (" NULLS LAST"); a comma at this level bounds the number of items.
    const auto commas = std::count_if(ts.begin(), ts.end(), [](const Token &t) { return isOp(t, ","); });
    Tokens out;
    out.reserve(ts.size() + 4 * (static_cast<size_t>(commas) + 1));
    const int n = static_cast<int>(ts.size());
    for (int i = 0; i < n;) {
        const int by = isWord(ts[i], "ORDER") ? nextSignificant(ts, i + 1) : n;
        if (by >= n || !isWord(ts[by], "BY")) {
            out.push_back(std::move(ts[i]));
            ++i;
            continue;
        }
        int end = by + 1;
        while (end < n && !hasRole(ts[end], kEndsOrderBy) && !isOp(ts[end], ";"))
            ++end;
        for (int k = i; k <= by; ++k)
            out.push_back(std::move(ts[k]));
        // Each item, up to its comma: NULLS LAST / FIRST after its last word unless it says where nulls go.
        int itemStart = by + 1;
        while (itemStart <= end) {
            int itemEnd = itemStart;
            while (itemEnd < end && !isOp(ts[itemEnd], ","))
                ++itemEnd;
            bool hasNulls = false;
            int lastSig = -1;
            for (int m = itemStart; m < itemEnd; ++m) {
                if (isWord(ts[m], "NULLS")) hasNulls = true;
                if (!insignificant(ts[m])) lastSig = m;
            }
            const bool desc = lastSig >= 0 && isWord(ts[lastSig], "DESC");
            for (int m = itemStart; m < itemEnd; ++m) {
                out.push_back(std::move(ts[m]));
                if (m == lastSig && !hasNulls) {
                    static const Tokens first = sqlTokens(QStringLiteral(" NULLS FIRST")),
                                        last = sqlTokens(QStringLiteral(" NULLS LAST"));
                    out.insert(out.end(), desc ? first.begin() : last.begin(),
                               desc ? first.end() : last.end());
                }
            }
            if (itemEnd < end) out.push_back(std::move(ts[itemEnd])); // the comma
            itemStart = itemEnd + 1;
        }
        i = end;
    }
    ts = std::move(out);
}

} // namespace enterprise::oracle
