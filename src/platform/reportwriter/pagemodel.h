#pragma once

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace rw
{

enum class Align { Left, Center, Right };

struct Font {
    QString family = QStringLiteral("Arial");
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
};

// One drawing primitive of a page, positioned in millimetres from the page's top-left corner.
struct PageItem {
    enum class Kind { Text, Line, Box, Image, Polyline };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text; // Text
    Font font;    // Text
    Align align = Align::Left;
    QColor color;              // Box fill; Line colour
    double thicknessPt = 0.75; // Line
    QImage image;              // Image, already fitted into rect
    QPolygonF points;          // Polyline, in millimetres from the page's top-left corner; rect bounds them
    QString name;              // the component that made it
};

// A group that starts on a page: its nesting level (0 outermost), its caption and where its first line is.
struct OutlineEntry {
    int level = 0;
    QString caption;
    double topMm = 0;
};

struct Page {
    int number = 0;
    std::vector<PageItem> items;
    std::vector<OutlineEntry> groupStarts;
    double bodyTopMm = 0; // below the page header
};

// Pages of positioned primitives: what every device paints.
struct Document {
    QSizeF pageSizeMm;
    std::vector<Page> pages;

    // One line per item, for tests and diffs.
    QString dump() const;
};

// The outline of a document: a node per outermost group with the pages it lies on (a group continues on the
// page where the next one starts when something of it comes first), or a node per page without groups.
struct OutlineNode {
    QString caption;
    int page = 0;           // 0-based page of the node (the group's first page)
    double topMm = 0;       // where the group starts on that page
    std::vector<int> pages; // 0-based pages the group lies on
};
std::vector<OutlineNode> outlineOf(const Document &document);

// A text found on a page: the item's box. Matching ignores case and accents; a text is found inside one item.
struct TextMatch {
    int page = 0; // 0-based
    QRectF rect;
};
std::vector<TextMatch> findText(const Document &document, const QString &text);
// The form text is compared in: without accents, case folded.
QString searchKey(const QString &text);

constexpr double kPointsPerMm = 72.0 / 25.4;

} // namespace rw
