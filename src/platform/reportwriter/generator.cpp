/*
 * Turns a report's bands and data rows into pages of positioned items. nextPage() drives the work:
 * it opens the first page, then takes one data row at a time through group headers, detail line
 * and group footers until a page has been closed. Each band goes through State::print(), which
 * decides on page breaks, while openPage() and closePage() add the page header and footer. The
 * steps share the vertical position and the data source's current row, so the row must be set
 * again after group keys have been compared. Page counts are written in after the last page has
 * closed.
 */
#include "reportwriter/generator.h"
#include "reportwriter/pagepainter.h"

#include "db/field.h"
#include "text/dateformat.h"
#include "text/numberformat.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace rw
{

namespace
{

// Text metrics in points: a device whose logical unit is the point.
const QPaintDevice *metricsDevice()
{
    static QImage device = [] {
        // 2835 dots per metre × 0.0254 is 72.009, which Qt rounds to 72 dots per inch, so one
        // pixel of the font metrics equals one point.
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(2835); // 72 dpi
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

// Null gives an empty text whatever the format. blankWhenZero applies to numbers only and tests
// the value itself, not its formatted text: 0.004 is still printed even if the format rounds it to
// zero.
QString formatValue(const QVariant &v, const QString &format, bool blankWhenZero)
{
    if (v.isNull() || !v.isValid()) return QString();
    if (db::isNumber(v)) {
        const double d = v.toDouble();
        if (blankWhenZero && d == 0) return QString();
        return format.isEmpty() ? text::floatToStr(d) : text::formatFloat(format, d);
    }
    // A bare date becomes a date and time first, so that both types go through the same formatting
    // functions.
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
        const QDateTime dt = v.typeId() == QMetaType::QDate ? text::wallClock(v.toDate()) : v.toDateTime();
        return format.isEmpty() ? text::dateTimeToStr(dt) : text::formatDateTime(format, dt);
    }
    if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray());
    return v.toString();
}

// Breaks a text into lines that fit a width (points), at word boundaries; a word longer than the width
// stands on a line of its own.
QStringList wrap(const QString &textIn, const QFontMetricsF &fm, double width)
{
    // Runs of spaces collapse to one, because empty parts are skipped. An empty paragraph still
    // yields an empty line, so blank lines keep their height, and an empty text counts as one
    // line.
    QStringList out;
    for (const QString &paragraph :
         QString(textIn).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'))) {
        QString line;
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // With a width of 50, a space of 5 and words of 30, 15 and 20, the first two fit
            // exactly (30 + 5 + 15 = 50) and the third starts a new line. The test for an empty
            // line keeps a word that is too long from putting out a blank line before it.
            if (!line.isEmpty() && fm.horizontalAdvance(candidate) > width) {
                out << line;
                line = word;
            } else {
                line = candidate;
            }
        }
        out << line;
    }
    return out;
}

// Column separators and background boxes repeat in every line of a band: where they touch from line to line
// they become one line and one box, which a device draws once. Merged boxes keep the place of their first
// piece (under what follows), merged separators go last (over the boxes, as each band draws them).
void coalesce(Page &page)
{
    // Positions are sums of doubles, hence the tolerance of a millionth of a millimetre instead of
    // equality. Names are not compared: a merged piece keeps the name of its first part.
    const auto sameKind = [](const PageItem &a, const PageItem &b) {
        return a.kind == b.kind && a.color == b.color && a.thicknessPt == b.thicknessPt &&
               std::abs(a.rect.left() - b.rect.left()) < 1e-6 &&
               std::abs(a.rect.width() - b.rect.width()) < 1e-6;
    };
    // The exact comparison with 0 works because render() gives vertical lines a literal zero
    // width. Horizontal lines fail this test and stay in their place among the other items.
    const auto vertical = [](const PageItem &i) {
        return i.kind == PageItem::Kind::Line && i.rect.width() == 0 && i.rect.height() > 0;
    };
    std::vector<PageItem> kept, lines;
    kept.reserve(page.items.size());
    // The last box and the last line of each column, by x, for merging the next piece into.
    std::vector<size_t> openBoxes, openLines;
    for (PageItem &i : page.items) {
        const bool box = i.kind == PageItem::Kind::Box;
        const bool line = vertical(i);
        if (!box && !line) {
            kept.push_back(std::move(i));
            continue;
        }
        std::vector<PageItem> &into = box ? kept : lines;
        std::vector<size_t> &open = box ? openBoxes : openLines;
        bool merged = false;
        // The open lists hold indices, not pointers, since the vectors may move their items as
        // they grow. A box from 20 to 25 followed by one from 25 to 30 becomes a single box from
        // 20 to 30; after a gap a new piece is opened.
        for (size_t k : open) {
            PageItem &o = into[k];
            if (sameKind(o, i) && std::abs(o.rect.bottom() - i.rect.top()) < 1e-6) {
                o.rect.setBottom(i.rect.bottom());
                merged = true;
                break;
            }
        }
        if (merged) continue;
        open.push_back(into.size());
        into.push_back(std::move(i));
    }
    for (PageItem &l : lines)
        kept.push_back(std::move(l));
    page.items = std::move(kept);
}

} // namespace

// What is kept between calls of nextPage(). The report and the data source are plain pointers that
// are not owned, so they must outlive the generator. `page` is the page being filled and enters
// `doc` only when closed; until then doc.pages.size() is its 0-based index. `row` is the next data
// row to lay out, and the vertical positions are millimetres from the top of the paper.
struct Generator::State {
    Report *report = nullptr;
    DataSource *data = nullptr;
    Document doc;
    QDateTime printTime;
    Page page;
    bool started = false;
    bool finished = false;
    bool pageOpen = false;
    int rowCount = 0;
    int row = 0;
    bool summaryDone = false;
    double y = 0;
    double bodyTop = 0;
    double lastBandHeight = 0; // of the band printed last
    double footerTop = 0;
    std::map<const Component *, QString> lastPrinted;
    std::vector<std::pair<size_t, const Component *>> pageOfPages; // page and component of each "x de y"

    // Reads whichever row the data source stands on, so callers must have moved it there. Without
    // data or rows the result is an invalid value, which prints as nothing.
    QVariant value(const QString &field) const
    {
        return data && rowCount > 0 ? data->value(field) : QVariant();
    }

    double lineHeightMm(const Font &f) const
    {
        const QFontMetricsF fm(qtFont(f, metricsDevice()), const_cast<QPaintDevice *>(metricsDevice()));
        return fm.height() / kPointsPerMm;
    }

    // A data field takes precedence over the fixed lines. Both bandHeight() and render() call
    // this, so the row and the memo's text must not change between measuring and drawing, or the
    // band's height would not match its lines.
    QStringList memoLines(const Memo &m) const
    {
        const QString textValue =
            m.dataField.isEmpty() ? m.lines : formatValue(value(m.dataField), QString(), false);
        const QFontMetricsF fm(qtFont(m.font, metricsDevice()), const_cast<QPaintDevice *>(metricsDevice()));
        return wrap(textValue, fm, m.box.width() * kPointsPerMm);
    }

    // Only visible memos can stretch a band. For a band of 5 mm with a memo starting at 1 mm and
    // holding three lines of 4 mm, the height is max(5, 1 + 3 × 4) = 13 mm.
    double bandHeight(const Band &band) const
    {
        double h = band.height;
        for (const auto &c : band.components)
            if (c->visible && c->kind() == Component::Kind::Memo) {
                const auto &m = static_cast<const Memo &>(*c);
                h = std::max(h, m.box.top() + memoLines(m).size() * lineHeightMm(m.font));
            }
        return h;
    }

    // The component's name goes along because nextPage() finds the page number texts by it when
    // the count is known.
    void text(const Component &c, const QRectF &r, const QString &t)
    {
        PageItem i;
        i.kind = PageItem::Kind::Text;
        i.rect = r;
        i.text = t;
        i.font = c.font;
        i.align = c.alignment;
        i.name = c.name;
        page.items.push_back(std::move(i));
    }

    // Component boxes are relative to the band, so they are shifted by the left margin and the
    // band's top. The vertical position `y` is left alone; advancing it is up to the caller.
    void render(const Band &band, double top, double height)
    {
        const double left = report->page.marginLeft;
        for (const auto &cp : band.components) {
            const Component &c = *cp;
            if (!c.visible) continue;
            const QRectF r = c.box.translated(left, top);
            switch (c.kind()) {
            case Component::Kind::Label:
                text(c, r, static_cast<const Label &>(c).caption);
                break;
            case Component::Kind::DBText: {
                const auto &f = static_cast<const DBText &>(c);
                const QString t = formatValue(f.variable.isEmpty() ? value(f.dataField)
                                                                   : report->variables.value(f.variable),
                                              f.displayFormat, f.blankWhenZero);
                // The text is remembered even when it is not drawn or is empty. The values A, A, B
                // print A, nothing, B, while A, empty, A prints A both times.
                if (f.suppressRepeatedValues) {
                    const auto it = lastPrinted.find(&c);
                    const bool repeated = it != lastPrinted.end() && it->second == t;
                    lastPrinted[&c] = t;
                    if (repeated) break;
                }
                if (!t.isEmpty()) text(c, r, t);
                break;
            }
            case Component::Kind::Memo: {
                const auto &m = static_cast<const Memo &>(c);
                const double lh = lineHeightMm(m.font);
                // Empty lines add no item but still move down by one line height, which keeps the
                // lines in step with the height bandHeight() counted.
                double ly = r.top();
                for (const QString &line : memoLines(m)) {
                    if (!line.isEmpty()) text(c, QRectF(r.left(), ly, r.width(), lh), line);
                    ly += lh;
                }
                break;
            }
            case Component::Kind::Line: {
                const auto &l = static_cast<const Line &>(c);
                PageItem i;
                i.kind = PageItem::Kind::Line;
                i.thicknessPt = l.thicknessPt;
                i.color = c.font.color;
                i.name = c.name;
                // The line runs along the top or the left edge of the component's box. The zero
                // width of a vertical one is what lets coalesce() recognise it.
                i.rect = l.orientation == Line::Orientation::Horizontal
                             ? QRectF(r.left(), r.top(), r.width(), 0)
                             : QRectF(r.left(), r.top(), 0, r.height());
                page.items.push_back(std::move(i));
                break;
            }
            case Component::Kind::Polyline: {
                const auto &l = static_cast<const Polyline &>(c);
                PageItem i;
                i.kind = PageItem::Kind::Polyline;
                i.thicknessPt = l.thicknessPt;
                i.color = c.font.color;
                i.name = c.name;
                i.points = l.points.translated(left, top);
                i.rect = i.points.boundingRect();
                page.items.push_back(std::move(i));
                break;
            }
            case Component::Kind::Shape: {
                PageItem i;
                i.kind = PageItem::Kind::Box;
                i.rect = r;
                i.color = static_cast<const Shape &>(c).brush;
                i.name = c.name;
                page.items.push_back(std::move(i));
                break;
            }
            case Component::Kind::Image: {
                const auto &img = static_cast<const Image &>(c);
                // An image without pixels is left out, which also keeps the scale below from
                // dividing by zero.
                if (img.picture.isNull() || img.picture.width() == 0 || img.picture.height() == 0) break;
                // The smaller ratio keeps the proportions and fits the picture in the box, at its
                // top-left corner. A picture of 200 × 200 pixels in a box of 40 × 20 mm gets the
                // scale min(0.2, 0.1) = 0.1 and is drawn 20 × 20 mm.
                const double scale =
                    std::min(r.width() / img.picture.width(), r.height() / img.picture.height());
                PageItem i;
                i.kind = PageItem::Kind::Image;
                i.rect = QRectF(r.left(), r.top(), img.picture.width() * scale, img.picture.height() * scale);
                i.image = img.picture;
                i.name = c.name;
                page.items.push_back(std::move(i));
                break;
            }
            case Component::Kind::SystemVariable: {
                const auto &s = static_cast<const SystemVariable &>(c);
                QString t;
                switch (s.variable) {
                case SystemVariable::Variable::PageNumber:
                    t = QString::number(page.number);
                    break;
                case SystemVariable::Variable::PageOfPages:
                    // The count is written in when the last page is done.
                    pageOfPages.emplace_back(doc.pages.size(), &c);
                    // The bare number is a placeholder: the final pass looks for exactly this
                    // text, the page's index plus one, so it must not be formatted differently
                    // here.
                    t = QString::number(page.number);
                    break;
                case SystemVariable::Variable::PrintDateTime:
                    t = s.displayFormat.isEmpty() ? text::dateTimeToStr(printTime)
                                                  : text::formatDateTime(s.displayFormat, printTime);
                    break;
                }
                text(c, r, t);
                break;
            }
            }
        }
        Q_UNUSED(height);
    }

    // Starts the next page and prints the page header with the data row that is current at that
    // moment. `bodyTop` is taken after the header, so that print() can tell a page without body
    // bands from one in use.
    void openPage()
    {
        page = Page();
        page.number = static_cast<int>(doc.pages.size()) + 1;
        pageOpen = true;
        lastPrinted.clear(); // a reader of one page sees the repeated values again
        const PageSetup &ps = report->page;
        y = ps.marginTop;
        // The footer's room is reserved up front from its fixed height: paper of 297 mm with a
        // bottom margin of 10 and a footer of 8 leaves the body down to 279.
        footerTop = ps.paperMm.height() - ps.marginBottom -
                    (report->footer_ && report->footer_->visible ? report->footer_->height : 0);
        if (Band *h = report->header_.get(); h && h->visible) {
            if (h->beforePrint) h->beforePrint();
            const double hh = bandHeight(*h);
            render(*h, y, hh);
            y += hh;
        }
        bodyTop = y;
        page.bodyTopMm = bodyTop;
    }

    // The footer goes to its reserved place however far the body reached. Merging must wait until
    // all bands are on the page, since it joins pieces across bands. Adding the page to the
    // document is what ends the loop in nextPage().
    void closePage()
    {
        if (Band *f = report->footer_.get(); f && f->visible) {
            if (f->beforePrint) f->beforePrint();
            render(*f, footerTop, f->height);
        }
        coalesce(page);
        doc.pages.push_back(std::move(page));
        pageOpen = false;
    }

    // `keepWith`: the height that must fit below the band on the same page.
    void print(Band *band, double keepWith = 0)
    {
        if (!band || !band->visible) return;
        if (band->beforePrint) band->beforePrint();
        // Visibility is tested again because beforePrint may hide the band. The height is measured
        // only after it too, as it may change the texts.
        if (!band->visible) return;
        const double h = bandHeight(*band);
        if (!pageOpen) openPage();
        // A band that does not fit goes to the next page (unless the page has nothing else to give it).
        if (y + h + keepWith > footerTop + 1e-6 && y > bodyTop + 1e-6) {
            // With the footer at 279, `y` at 270, a band of 6 and 5 to keep with it, 281 is too
            // far and the page is changed. A band taller than the body is printed anyway on a page
            // with nothing below its header; breaking there would repeat without end.
            closePage();
            openPage();
            // Lines that go on from the page before are headed again by their groups.
            if (band->type == Band::Type::Detail || band->type == Band::Type::GroupFooter)
                for (const auto &g : report->groups_)
                    if (g->repeatHeader && g->header && g->header->visible) {
                        if (g->header->beforePrint) g->header->beforePrint();
                        const double gh = bandHeight(*g->header);
                        render(*g->header, y, gh);
                        y += gh;
                    }
            if (band->beforePrint) band->beforePrint(); // its texts as of its new place
        }
        render(*band, y, h);
        y += h;
        // nextPage() subtracts this from `y` to find where the detail line began, even if the line
        // moved to a new page.
        lastBandHeight = h;
    }

    // Leaves the data source on row `r`. Whoever compares keys must move it back before printing a
    // band.
    QVariant keyAt(int r, const QString &field)
    {
        data->moveTo(r);
        return data->value(field);
    }
};

Generator::Generator(Report *report) : s_(std::make_unique<State>())
{
    s_->report = report;
    s_->data = report->data_;
    s_->doc.pageSizeMm = report->page.paperMm;
}

Generator::~Generator() = default;

bool Generator::finished() const
{
    return s_->finished;
}
// A page index not laid out yet is not settled. Until the end, a page is held back if any entry in
// `pageOfPages` refers to it, because its text is still to be changed.
bool Generator::settled(size_t page) const
{
    if (page >= s_->doc.pages.size()) return false;
    return s_->finished || std::none_of(s_->pageOfPages.begin(), s_->pageOfPages.end(),
                                        [&](const auto &e) { return e.first == page; });
}

// The generator goes on using this document: the number of pages gives the next page its number,
// and `pageOfPages` refers to pages by index. Pages must therefore not be removed or reordered
// while generation is under way.
Document &Generator::document()
{
    return s_->doc;
}

// Pages are counted only between rows, so one call can complete more than one page when the bands
// of a single row break several times. The call that finishes the report still returns true for
// its last page; the one after it returns false.
bool Generator::nextPage()
{
    State &s = *s_;
    if (s.finished) return false;
    const size_t before = s.doc.pages.size();
    if (!s.started) {
        s.started = true;
        // Taken once, so that every page shows the same print time.
        s.printTime = QDateTime::currentDateTime();
        s.rowCount = s.data ? s.data->count() : 0;
        // The first row is current before the report's beforePrint, the page header and the title
        // run, so they can read its fields. Without rows, the loop below goes straight to the
        // summary.
        if (s.rowCount > 0) s.data->moveTo(0);
        if (s.report->beforePrint) s.report->beforePrint();
        s.openPage();
        s.print(s.report->title_.get());
    }
    const auto &groups = s.report->groups_;
    while (s.doc.pages.size() == before && !s.finished) {
        if (s.row < s.rowCount) {
            const int r = s.row;
            // Group headers where a group starts; an outer group's start starts the inner ones again.
            bool outerStarts = false;
            std::vector<OutlineEntry> starting;
            std::vector<size_t> startingLevels;
            for (size_t level = 0; level < groups.size(); ++level) {
                const Group &g = *groups[level];
                // Row 0 starts all groups without reading a row before it. With groups by country
                // and city, going from (Spain, León) to (Mexico, León) starts the city group again
                // though its key is the same, because the outer group started.
                const bool starts =
                    r == 0 || outerStarts || s.keyAt(r - 1, g.breakField) != s.keyAt(r, g.breakField);
                outerStarts = outerStarts || starts;
                if (starts) startingLevels.push_back(level);
            }
            // The comparisons leave the data source on row r or r - 1, since C++ does not fix
            // which operand is evaluated first. The captions and headers below need row r.
            s.data->moveTo(r);
            for (size_t k = 0; k < startingLevels.size(); ++k) {
                const Group &g = *groups[startingLevels[k]];
                // Its depth among the groups the outline lists.
                const int outlineLevel = static_cast<int>(
                    std::count_if(groups.begin(), groups.begin() + static_cast<long>(startingLevels[k]),
                                  [](const auto &o) { return o->inOutline; }));
                // The caption is read now, while the row is current. The position stays 0 until
                // the detail line has been placed.
                if (g.inOutline)
                    starting.push_back(
                        {outlineLevel,
                         g.outlineCaption ? g.outlineCaption() : s.data->value(g.breakField).toString(), 0});
                // What must follow on the same page: the next headers as they stand, and the first line.
                double keepWith =
                    s.report->detail_ && s.report->detail_->visible ? s.report->detail_->height : 0;
                // With a detail line of 5 mm and an inner header of 6, the outer header asks for
                // 11 mm below itself, so it is not left alone at the foot of a page.
                for (size_t j = k + 1; j < startingLevels.size(); ++j)
                    if (const Band *h = groups[startingLevels[j]]->header.get(); h && h->visible)
                        keepWith += h->height;
                s.print(g.header.get(), keepWith);
            }
            // Group footers after the last line of a group, innermost first; an outer break ends inner
            // groups.
            bool outerBreak = false;
            std::vector<Group *> ending;
            for (const auto &g : groups) {
                // The last row ends all groups, and testing that first avoids reading a row past
                // the end.
                const bool ends = r + 1 >= s.rowCount || outerBreak ||
                                  s.keyAt(r + 1, g->breakField) != s.keyAt(r, g->breakField);
                outerBreak = outerBreak || ends;
                if (ends) ending.push_back(g.get());
            }
            // Adds up the ending footers that must stay with the last line: two of 6 and 8 mm make
            // the line move to the next page unless 14 mm remain below it.
            double keepWith = 0;
            for (Group *g : ending)
                if (g->keepFooterWithLastLine && g->footer && g->footer->visible)
                    keepWith += g->footer->height;
            s.data->moveTo(r);
            s.print(s.report->detail_.get(), keepWith);
            // The groups start where their first line went (the line may have opened a page).
            const double lineTop = s.y - s.lastBandHeight;
            for (OutlineEntry &e : starting) {
                e.topMm = lineTop;
                s.page.groupStarts.push_back(std::move(e));
            }
            s.data->moveTo(r);
            // The list was filled from the outermost group inwards, so it is walked backwards.
            for (auto it = ending.rbegin(); it != ending.rend(); ++it)
                s.print((*it)->footer.get());
            ++s.row;
        } else {
            // The summary's data fields show the last row.
            if (s.rowCount > 0) s.data->moveTo(s.rowCount - 1);
            s.print(s.report->summary_.get());
            if (!s.pageOpen) s.openPage();
            s.closePage();
            s.finished = true;
            // The count is taken after closePage(), so it includes the last page.
            const QString count = QString::number(s.doc.pages.size());
            // On the third of 12 pages `p` is 2, and the text "3" becomes "3 de 12". A component
            // printed several times on a page has several entries; the first completes all its
            // texts, and the others find no bare number left to extend.
            for (const auto &[p, c] : s.pageOfPages)
                for (PageItem &i : s.doc.pages[p].items)
                    if (i.kind == PageItem::Kind::Text && i.name == c->name &&
                        i.text == QString::number(p + 1))
                        i.text += QStringLiteral(" de ") + count;
        }
    }
    return s.doc.pages.size() > before;
}

std::unique_ptr<Generator> Report::startGeneration()
{
    return std::make_unique<Generator>(this);
}

// Runs the generator to its end and keeps the document in the report. The returned reference
// points to that stored document, whose contents the next call replaces.
const Document &Report::generate()
{
    Generator g(this);
    while (g.nextPage()) {
    }
    last_ = std::move(g.document());
    return last_;
}

} // namespace rw
