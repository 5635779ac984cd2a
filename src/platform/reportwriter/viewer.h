#pragma once

#include "reportwriter/generator.h"
#include "reportwriter/report.h"

#include <QPointer>
#include <QScrollArea>

#include <memory>

namespace rw
{

// The screen viewer: shows the pages of an attached report at a zoom, lays them out as they are needed (the
// first page shows before the last is laid out), pages through them and prints them.
class Viewer : public QScrollArea
{
    Q_OBJECT
public:
    enum class ZoomSetting { WholePage, PageWidth, Percentage };

    explicit Viewer(QWidget *parent = nullptr);
    ~Viewer() override;

    // Generation of an earlier report stops; pages laid out so far go with it.
    void setReport(Report *report);
    // Stops laying out pages (the window closed); what is laid out stays on screen.
    void stopGeneration();
    Report *report() const { return report_; }
    // Produces the report's pages for the screen (and its other devices) and shows the first one.
    void printToDevices();
    // Prints the attached report on the printer, through the print dialog.
    void print();

    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // A number outside the report goes to the nearest page.
    void gotoPage(int absolutePageNo);
    int absolutePageNo() const { return current_; }
    int pageCount() const;
    bool generating() const;
    // Lays out every remaining page now (a search needs them all).
    void finishGeneration();

    void setZoomSetting(ZoomSetting setting);
    ZoomSetting zoomSetting() const { return zoomSetting_; }
    void setZoomPercentage(int percent);
    int zoomPercentage() const { return percent_; }
    // Pixels per millimetre at the current zoom.
    double scale() const;

    QString status() const { return status_; }
    const Page *currentPage() const;
    // The pages laid out so far (null before the first run).
    const Document *document() const;
    // Boxes (millimetres) marked on the shown page, e.g. the matches of a search; the current one (an index,
    // or -1) is marked apart and scrolled into view.
    void setHighlights(const std::vector<QRectF> &boxesMm, int current = -1);
    const std::vector<QRectF> &highlights() const { return highlights_; }
    int currentHighlight() const { return currentHighlight_; }
    // Where a box of the shown page (millimetres) lies on the viewer's canvas, in pixels.
    QRectF canvasRect(const QRectF &boxMm) const;

    static constexpr int kSpace = 30; // pixels around the page

Q_SIGNALS:
    void pageChanged();
    void statusChanged();
    // More pages were laid out (or the report started again).
    void pagesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void continueGeneration();
    void ensurePage(int page);
    void setStatus(const QString &status);
    void relayout();
    void showPage(int page);

    QPointer<Report> report_;
    std::unique_ptr<Generator> generator_;
    bool stopped_ = false;
    QWidget *canvas_;
    int current_ = 0;
    ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
    int percent_ = 100;
    QString status_;
    std::vector<QRectF> highlights_;
    int currentHighlight_ = -1;
};

} // namespace rw
