#include "reportwriter/pagemodel.h"

#include <QFontDatabase>
#include <QPaintDevice>
#include <QPainter>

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

QString num(double v)
{
    return QString::number(v, 'f', 1);
}

QRectF inPoints(const QRectF &mm)
{
    return QRectF(mm.x() * kPointsPerMm, mm.y() * kPointsPerMm, mm.width() * kPointsPerMm,
                  mm.height() * kPointsPerMm);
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
            }
        }
    }
    return out;
}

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

void paintPage(QPainter &painter, const Page &page)
{
    for (const PageItem &i : page.items) {
        const QRectF r = inPoints(i.rect);
        switch (i.kind) {
        case PageItem::Kind::Text: {
            painter.setFont(qtFont(i.font, painter.device()));
            painter.setPen(i.font.color);
            const Qt::Alignment a = (i.align == Align::Left     ? Qt::AlignLeft
                                     : i.align == Align::Center ? Qt::AlignHCenter
                                                                : Qt::AlignRight) |
                                    Qt::AlignTop;
            painter.drawText(r, a | Qt::TextDontClip, i.text);
            break;
        }
        case PageItem::Kind::Line: {
            QPen pen(i.color.isValid() ? i.color : QColor(Qt::black));
            pen.setWidthF(i.thicknessPt);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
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
        }
    }
}

} // namespace rw
