/*
 * Reads laid-out pages without changing them: as a plain text listing, as search hits and as an
 * outline. Search reduces both the wanted text and each page text to the same key before comparing
 * them. The outline is built from the group starts and body tops recorded on the pages, so those
 * must be filled in first.
 */
#include "reportwriter/pagemodel.h"

#include <algorithm>

namespace rw
{

namespace
{

QString alignName(Align a)
{
    return a == Align::Left     ? QStringLiteral("left")
           : a == Align::Center ? QStringLiteral("center")
                                : QStringLiteral("right");
}

// One decimal hides tiny rounding differences in the listing: 12.34 gives 12.3.
QString num(double v)
{
    return QString::number(v, 'f', 1);
}

} // namespace

QString Document::dump() const
{
    QString out;
    for (const Page &p : pages) {
        out += QStringLiteral("page %1\n").arg(p.number);
        for (const PageItem &i : p.items) {
            const QString where =
                QStringLiteral("(%1,%2 %3x%4)")
                    .arg(num(i.rect.x()), num(i.rect.y()), num(i.rect.width()), num(i.rect.height()));
            switch (i.kind) {
            case PageItem::Kind::Text:
                // Passing all the strings to a single arg() call replaces the place markers in one
                // go, so a "%3" within a report's text is printed as it stands.
                out += QStringLiteral("  text %1 '%2' %3 %4pt%5%6 %7 %8\n")
                           .arg(where, i.text, i.font.family, QString::number(i.font.pointSize),
                                i.font.bold ? QStringLiteral(" bold") : QString(),
                                i.font.italic ? QStringLiteral(" italic") : QString(), i.font.color.name(),
                                alignName(i.align));
                break;
            case PageItem::Kind::Line:
                out += QStringLiteral("  line %1 %2pt\n").arg(where, QString::number(i.thicknessPt));
                break;
            case PageItem::Kind::Box:
                out += QStringLiteral("  box %1 %2\n").arg(where, i.color.name());
                break;
            case PageItem::Kind::Image:
                out += QStringLiteral("  image %1 %2x%3\n")
                           .arg(where)
                           .arg(i.image.width())
                           .arg(i.image.height());
                break;
            case PageItem::Kind::Polyline:
                out += QStringLiteral("  polyline %1 %2 points %3pt %4\n")
                           .arg(where)
                           .arg(i.points.size())
                           .arg(QString::number(i.thicknessPt), i.color.name());
                break;
            }
        }
    }
    return out;
}

// Decomposition splits an accented letter into its base letter and a combining mark, which is then
// dropped: "Año" becomes "ano".
QString searchKey(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) key += c;
    return key.toCaseFolded();
}

// A blank search finds nothing. An item counts once however often it contains the text, and hits
// come in page order.
std::vector<TextMatch> findText(const Document &document, const QString &text)
{
    std::vector<TextMatch> found;
    const QString key = searchKey(text.trimmed());
    if (key.isEmpty()) return found;
    for (size_t p = 0; p < document.pages.size(); ++p)
        for (const PageItem &item : document.pages[p].items)
            if (item.kind == PageItem::Kind::Text && searchKey(item.text).contains(key))
                found.push_back({static_cast<int>(p), item.rect});
    return found;
}

std::vector<OutlineNode> outlineOf(const Document &document)
{
    std::vector<OutlineNode> nodes;
    for (size_t p = 0; p < document.pages.size(); ++p) {
        const Page &page = document.pages[p];
        const int index = static_cast<int>(p);
        // True while the last group of an earlier page may still reach into this one; on the first
        // page there is none.
        bool continued = !nodes.empty();
        for (const OutlineEntry &e : page.groupStarts) {
            if (e.level != 0) continue;
            // The group before lies on this page too when something of it comes before this start.
            if (continued && e.topMm > page.bodyTopMm + 0.01 && nodes.back().pages.back() != index)
                nodes.back().pages.push_back(index);
            // Only the first outermost start on a page can have an earlier page's group above it.
            // With the body at 30, a start at 55 adds this page to the group before, and a start
            // at 30 does not.
            continued = false;
            nodes.push_back({e.caption, index, e.topMm, {index}});
        }
        // A page without an outermost start belongs wholly to the group still running.
        if (continued && nodes.back().pages.back() != index) nodes.back().pages.push_back(index);
    }
    if (nodes.empty())
        for (size_t p = 0; p < document.pages.size(); ++p)
            nodes.push_back({QString(), static_cast<int>(p), 0, {static_cast<int>(p)}});
    return nodes;
}

} // namespace rw
