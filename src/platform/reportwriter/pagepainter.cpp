#include "reportwriter/pagepainter.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

namespace rw
{

namespace
{

QRectF inPoints(const QRectF &mm)
{
    return QRectF(mm.x() * kPointsPerMm, mm.y() * kPointsPerMm, mm.width() * kPointsPerMm,
                  mm.height() * kPointsPerMm);
}

} // namespace

QFont qtFont(const Font &f, const QPaintDevice *device)
{
    static const bool substituted = [] {
        // Report positions are given for Arial; Liberation Sans has its metrics.
        if (!QFontDatabase::families().contains(QStringLiteral("Arial")))
            QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    Q_UNUSED(substituted);
    QFont font(f.family);
    const double dpi = device ? device->logicalDpiY() : 72.0;
    font.setPointSizeF(f.pointSize * 72.0 / dpi);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

namespace
{

// Glyphs of the texts of one font, measured once: a page repeats the same dates, names and captions, and
// shaping each short text anew cost more than drawing it.
class GlyphCache
{
public:
    GlyphCache(const QFont &font, double pixelSize)
    {
        raw_ = QRawFont::fromFont(font);
        raw_.setPixelSize(pixelSize);
    }
    bool valid() const { return raw_.isValid(); }
    // The text's glyph run with its advance; an empty run when the font lacks a glyph (drawn the slow way).
    const std::pair<QGlyphRun, double> &run(const QString &text)
    {
        auto it = runs_.find(text);
        if (it != runs_.end()) return it->second;
        if (runs_.size() > 20000) runs_.clear(); // a bound for reports of many distinct texts
        QList<quint32> glyphs = raw_.glyphIndexesForString(text);
        std::pair<QGlyphRun, double> result{QGlyphRun(), 0};
        if (!glyphs.contains(0u)) {
            QList<QPointF> positions;
            positions.reserve(glyphs.size());
            double x = 0;
            for (quint32 g : glyphs) {
                positions << QPointF(x, 0);
                x += advance(g);
            }
            result.first.setRawFont(raw_);
            result.first.setGlyphIndexes(glyphs);
            result.first.setPositions(positions);
            result.second = x;
        }
        return runs_.emplace(text, std::move(result)).first->second;
    }
    double ascent() const { return raw_.ascent(); }

private:
    double advance(quint32 glyph)
    {
        auto it = advances_.find(glyph);
        if (it == advances_.end()) {
            const QList<QPointF> a = raw_.advancesForGlyphIndexes(QList<quint32>{glyph});
            it = advances_.emplace(glyph, a.isEmpty() ? 0.0 : a.first().x()).first;
        }
        return it->second;
    }

    std::unordered_map<quint32, double> advances_;
    QRawFont raw_;
    std::unordered_map<QString, std::pair<QGlyphRun, double>> runs_;
};

struct FontKey {
    QString family;
    double size;
    bool bold, italic, underline;
    bool operator==(const FontKey &o) const = default;
};

using GlyphCaches = std::vector<std::pair<FontKey, std::unique_ptr<GlyphCache>>>;

// The caches hold fonts of the running application object: they go with it (a library that made its own
// application object deletes it at unload, and a later load makes another).
GlyphCaches &glyphCaches()
{
    static auto *caches = new GlyphCaches;
    static bool registered = false;
    if (!registered) {
        registered = true;
        qAddPostRoutine([] {
            caches->clear();
            registered = false;
        });
    }
    return *caches;
}

} // namespace

void paintPage(QPainter &painter, const Page &page)
{
    // Fonts and pens change only when they differ; single-line texts are drawn as cached glyph runs, kept
    // from page to page (painting happens on the user-interface thread).
    auto &caches = glyphCaches();
    GlyphCache *current = nullptr;
    std::optional<FontKey> currentKey;
    std::optional<QColor> pen;
    for (const PageItem &i : page.items) {
        const QRectF r = inPoints(i.rect);
        switch (i.kind) {
        case PageItem::Kind::Text: {
            const FontKey key{i.font.family, i.font.pointSize, i.font.bold, i.font.italic, i.font.underline};
            if (!currentKey || !(*currentKey == key)) {
                currentKey = key;
                const QFont font = qtFont(i.font, painter.device());
                painter.setFont(font);
                auto it =
                    std::find_if(caches.begin(), caches.end(), [&](const auto &c) { return c.first == key; });
                if (it == caches.end()) {
                    caches.emplace_back(key, std::make_unique<GlyphCache>(font, i.font.pointSize));
                    it = caches.end() - 1;
                }
                current = it->second.get();
            }
            if (!pen || *pen != i.font.color) {
                painter.setPen(i.font.color);
                pen = i.font.color;
            }
            const std::pair<QGlyphRun, double> *glyphs =
                current->valid() && !i.font.underline && !i.text.contains(QLatin1Char('\n'))
                    ? &current->run(i.text)
                    : nullptr;
            const Qt::Alignment a = (i.align == Align::Left     ? Qt::AlignLeft
                                     : i.align == Align::Center ? Qt::AlignHCenter
                                                                : Qt::AlignRight) |
                                    Qt::AlignTop;
            const bool runs = glyphs && !glyphs->first.glyphIndexes().isEmpty();
            const double width = runs ? glyphs->second : painter.boundingRect(r, a, i.text).width();
            // A text wider than its box is cut at the box's sides, as a component that does not stretch
            // (its full text stays in the page model, where search finds it). The clip only where needed: it
            // costs the PDF a clipping path.
            const bool cut = width > r.width() + 0.01;
            if (cut) {
                painter.save();
                painter.setClipRect(QRectF(r.left(), r.top() - r.height(), r.width(), 3 * r.height()),
                                    Qt::IntersectClip);
            }
            if (!runs) {
                painter.drawText(r, a | Qt::TextDontClip, i.text);
            } else {
                const double x = i.align == Align::Left     ? r.left()
                                 : i.align == Align::Center ? r.left() + (r.width() - width) / 2
                                                            : r.right() - width;
                painter.drawGlyphRun(QPointF(x, r.top() + current->ascent()), glyphs->first);
            }
            if (cut) {
                painter.restore();
                // restore() brings back the font and pen of before: still the current ones.
            }
            break;
        }
        case PageItem::Kind::Line: {
            QPen linePen(i.color.isValid() ? i.color : QColor(Qt::black));
            linePen.setWidthF(i.thicknessPt);
            linePen.setCapStyle(Qt::FlatCap);
            painter.setPen(linePen);
            pen.reset();
            if (r.height() <= r.width())
                painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
            else
                painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
            break;
        }
        case PageItem::Kind::Box:
            painter.fillRect(r, i.color);
            break;
        case PageItem::Kind::Image:
            painter.drawImage(r, i.image);
            break;
        case PageItem::Kind::Polyline: {
            QPen linePen(i.color.isValid() ? i.color : QColor(Qt::black));
            linePen.setWidthF(i.thicknessPt);
            linePen.setJoinStyle(Qt::RoundJoin);
            linePen.setCapStyle(Qt::RoundCap);
            painter.setPen(linePen);
            pen.reset();
            QPolygonF points;
            points.reserve(i.points.size());
            for (const QPointF &p : i.points)
                points << QPointF(p.x() * kPointsPerMm, p.y() * kPointsPerMm);
            painter.drawPolyline(points);
            break;
        }
        }
    }
}

} // namespace rw
