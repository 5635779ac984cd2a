/*
 * Shows a report's pages on a canvas inside a scroll area, while the pages are still being laid
 * out. printToDevices() lays out the first page at once and leaves the rest to
 * continueGeneration(), which a zero timer calls again between events. Moves to a page go through
 * showPage(), which reaches only what is laid out, so callers that want a later page run
 * ensurePage() first. The generator owns the page model that the canvas, the printer and
 * document() read. scale() gives the pixels per millimetre that sizing, painting and highlight
 * positions share.
 */
#include "reportwriter/viewer.h"
#include "reportwriter/pagepainter.h"

#include "app/application.h"
#include "reportwriter/devices.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <limits>

namespace rw
{

namespace
{

// The page at the viewer's zoom, with space around it.
class Canvas : public QWidget
{
public:
    explicit Canvas(Viewer *viewer) : QWidget(viewer), viewer_(viewer) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        const Page *page = viewer_->currentPage();
        if (!page) return;
        const double s = viewer_->scale();
        const QSizeF mm = viewer_->report() ? viewer_->report()->page.paperMm : QSizeF(297, 210);
        const QRectF paper(Viewer::kSpace, Viewer::kSpace, mm.width() * s, mm.height() * s);
        p.fillRect(paper, palette().color(QPalette::Base));
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setClipRect(paper);
        // From here the origin is the paper's corner and a unit is a point; canvasRect() does the
        // same mapping by hand and has to change with it.
        p.translate(paper.topLeft());
        // Logical unit: the point.
        const double pxPerPoint = s / kPointsPerMm;
        p.scale(pxPerPoint, pxPerPoint);
        paintPage(p, *page);
        const std::vector<QRectF> &boxes = viewer_->highlights();
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            // Highlights come in millimetres while the painter now works in points. Their colours
            // are translucent because they are painted over the finished page, whose text must
            // show through.
            const QRectF box(boxes[i].topLeft() * kPointsPerMm, boxes[i].size() * kPointsPerMm);
            if (i != viewer_->currentHighlight()) {
                p.fillRect(box, QColor(255, 200, 0, 110));
                continue;
            }
            // The current match: stronger, and framed.
            p.fillRect(box, QColor(255, 140, 0, 150));
            p.setPen(QPen(QColor(200, 60, 0), 1.0));
            p.drawRect(box.adjusted(-0.5, -0.5, 0.5, 0.5));
        }
    }

private:
    Viewer *viewer_;
};

} // namespace

Viewer::Viewer(QWidget *parent) : QScrollArea(parent), canvas_(new Canvas(this))
{
    setFrameShape(QFrame::NoFrame);
    setWidget(canvas_);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    verticalScrollBar()->setSingleStep(8);
    horizontalScrollBar()->setSingleStep(8);
    relayout();
}

Viewer::~Viewer() = default;

void Viewer::setReport(Report *report)
{
    // Without this, destroying the earlier report later would drop the pages of the new one.
    if (report_) disconnect(report_, nullptr, this, nullptr);
    report_ = report;
    generator_.reset();
    // The generator reads the report and its rows: it must not outlive them.
    if (report)
        connect(report, &QObject::destroyed, this, [this] {
            generator_.reset();
            current_ = 0;
            relayout();
        });
    current_ = 0;
    relayout();
}

bool Viewer::generating() const
{
    // A stop lasts until the next printToDevices() clears it; until then ensurePage() and the
    // timer lay out nothing more.
    return generator_ && !generator_->finished() && !stopped_;
}

void Viewer::stopGeneration()
{
    stopped_ = true;
}

int Viewer::pageCount() const
{
    return generator_ ? static_cast<int>(generator_->document().pages.size()) : 0;
}

const Page *Viewer::currentPage() const
{
    if (!generator_ || current_ < 1 || current_ > pageCount()) return nullptr;
    return &generator_->document().pages[current_ - 1];
}

void Viewer::setStatus(const QString &status)
{
    if (status == status_) return;
    status_ = status;
    Q_EMIT statusChanged();
}

void Viewer::printToDevices()
{
    if (!report_) return;
    generator_ = report_->startGeneration();
    stopped_ = false;
    // No page is shown yet, so showPage(1) below counts as a change and emits pageChanged() even
    // if page 1 was on screen before.
    current_ = 0;
    setStatus(QStringLiteral("Gerando páginas..."));
    generator_->nextPage();
    highlights_.clear();
    currentHighlight_ = -1;
    showPage(1);
    Q_EMIT pagesChanged();
    if (generating())
        QTimer::singleShot(0, this, [this] { continueGeneration(); });
    else
        setStatus(QStringLiteral("Página %1 de %2").arg(current_).arg(pageCount()));
}

// Lays out the remaining pages in slices, between the user's events.
void Viewer::continueGeneration()
{
    // The rest may have been laid out or stopped while the timer waited, by finishGeneration() for
    // one.
    if (!generating()) return;
    const bool ok = app::Application::instance().run([this] {
        QElapsedTimer slice;
        slice.start();
        // The time is checked between pages, so a slow page can overrun the 30 ms; the user's
        // events wait for the page in progress.
        while (generating() && slice.elapsed() < 30)
            generator_->nextPage();
    });
    // After a failed slice the pages already laid out go too, and the canvas is left without a
    // page.
    if (!ok) {
        generator_.reset();
        current_ = 0;
        relayout();
        setStatus(QString());
        return;
    }
    Q_EMIT pagesChanged();
    if (generating()) {
        setStatus(QStringLiteral("Gerando páginas... %1").arg(pageCount()));
        QTimer::singleShot(0, this, [this] { continueGeneration(); });
    } else {
        setStatus(QStringLiteral("Página %1 de %2").arg(current_).arg(pageCount()));
    }
}

// Lays out pages without returning to the event loop until the given one exists. It ends early
// when the report has fewer pages or was stopped, so callers can't assume the page is there;
// showPage() clamps for that. The signal comes once for the whole batch.
void Viewer::ensurePage(int page)
{
    const int before = pageCount();
    while (generating() && pageCount() < page)
        generator_->nextPage();
    if (pageCount() != before) Q_EMIT pagesChanged();
}

void Viewer::finishGeneration()
{
    ensurePage(std::numeric_limits<int>::max());
    if (!generating() && current_ > 0)
        setStatus(QStringLiteral("Página %1 de %2").arg(current_).arg(pageCount()));
}

void Viewer::showPage(int page)
{
    const int count = pageCount();
    if (count == 0) return;
    // Page 0 or less becomes 1, and 20 of 12 becomes 12. priorPage() on the first page therefore
    // changes nothing and emits no pageChanged().
    const int target = std::clamp(page, 1, count);
    const bool changed = target != current_;
    // The boxes belong to the page being left. A caller marking matches on another page has to
    // show that page first and call setHighlights() after.
    if (changed) highlights_.clear(), currentHighlight_ = -1;
    current_ = target;
    relayout();
    canvas_->update();
    if (!generating()) setStatus(QStringLiteral("Página %1 de %2").arg(current_).arg(count));
    if (changed) Q_EMIT pageChanged();
}

const Document *Viewer::document() const
{
    return generator_ ? &generator_->document() : nullptr;
}

void Viewer::setHighlights(const std::vector<QRectF> &boxesMm, int current)
{
    highlights_ = boxesMm;
    // An index outside the boxes means none is current: all are marked alike and nothing scrolls.
    currentHighlight_ = current >= 0 && current < static_cast<int>(boxesMm.size()) ? current : -1;
    canvas_->update();
    if (currentHighlight_ < 0) return;
    const QRectF box = canvasRect(boxesMm[currentHighlight_]);
    // The margins are half the box plus 40 pixels around its centre, so a box 100 pixels wide asks
    // for 90 on either side.
    ensureVisible(qRound(box.center().x()), qRound(box.center().y()), qRound(box.width() / 2) + 40,
                  qRound(box.height() / 2) + 40);
}

QRectF Viewer::canvasRect(const QRectF &boxMm) const
{
    const double s = scale();
    return QRectF(kSpace + boxMm.x() * s, kSpace + boxMm.y() * s, boxMm.width() * s, boxMm.height() * s);
}

void Viewer::firstPage()
{
    showPage(1);
}
void Viewer::priorPage()
{
    showPage(current_ - 1);
}
void Viewer::nextPage()
{
    // showPage() alone would clamp to the last page laid out so far and stay on the current one.
    ensurePage(current_ + 1);
    showPage(current_ + 1);
}
void Viewer::lastPage()
{
    ensurePage(INT_MAX);
    showPage(pageCount());
}
void Viewer::gotoPage(int absolutePageNo)
{
    ensurePage(absolutePageNo);
    showPage(absolutePageNo);
}

void Viewer::print()
{
    if (!report_) return;
    if (!generator_) printToDevices();
    // printTo() gets the document as it stands, so the remaining pages are laid out before it.
    ensurePage(INT_MAX);
    Printer printer(true, report_->printerOutputFileName, this);
    printTo(generator_->document(), printer, report_->page.documentName);
}

void Viewer::setZoomSetting(ZoomSetting setting)
{
    zoomSetting_ = setting;
    if (setting != ZoomSetting::Percentage) percent_ = 100;
    relayout();
}

void Viewer::setZoomPercentage(int percent)
{
    zoomSetting_ = ZoomSetting::Percentage;
    percent_ = std::max(1, percent);
    relayout();
}

// The two fitting modes divide the viewport, less the space around the page, by the paper: 1248
// pixels leave 1188 for 297 mm, a scale of 4. The minimum of 0.05 keeps the scale positive when
// the viewport is smaller than that space. By percentage, 96 dpi at 100 gives about 3.78.
double Viewer::scale() const
{
    const QSizeF mm = report_ ? report_->page.paperMm : QSizeF(297, 210);
    const double full = logicalDpiX() / 25.4; // 100 percent: the paper's real size on screen
    const QSize room = viewport()->size() - QSize(2 * kSpace, 2 * kSpace);
    switch (zoomSetting_) {
    case ZoomSetting::PageWidth:
        return std::max(0.05, room.width() / mm.width());
    case ZoomSetting::WholePage:
        return std::max(0.05, std::min(room.width() / mm.width(), room.height() / mm.height()));
    case ZoomSetting::Percentage:
        break;
    }
    return full * percent_ / 100.0;
}

void Viewer::relayout()
{
    const QSizeF mm = report_ ? report_->page.paperMm : QSizeF(297, 210);
    const double s = scale();
    // Rounded down, so that a page fitted to the width does not exceed the viewport and bring up a
    // horizontal scroll bar.
    canvas_->resize(static_cast<int>(mm.width() * s) + 2 * kSpace,
                    static_cast<int>(mm.height() * s) + 2 * kSpace);
    canvas_->update();
}

void Viewer::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A percentage does not depend on the viewport, so only the fitting modes need a new size.
    if (zoomSetting_ != ZoomSetting::Percentage) relayout();
}

} // namespace rw
