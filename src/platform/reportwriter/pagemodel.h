#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;
class QPaintDevice;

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
    enum class Kind { Text, Line, Box, Image };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text; // Text
    Font font;    // Text
    Align align = Align::Left;
    QColor color;              // Box fill; Line colour
    double thicknessPt = 0.75; // Line
    QImage image;              // Image, already fitted into rect
    QString name;              // the component that made it
};

struct Page {
    int number = 0;
    std::vector<PageItem> items;
};

// Pages of positioned primitives: what every device paints.
struct Document {
    QSizeF pageSizeMm;
    std::vector<Page> pages;

    // One line per item, for tests and diffs.
    QString dump() const;
};

// A QFont that is `pointSize` high in a painter whose logical unit is the point, on this device.
QFont qtFont(const Font &font, const QPaintDevice *device);
// Paints a page with the painter's logical unit already set to points (1/72 inch).
void paintPage(QPainter &painter, const Page &page);
constexpr double kPointsPerMm = 72.0 / 25.4;

} // namespace rw
