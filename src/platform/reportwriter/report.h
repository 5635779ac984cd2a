#pragma once

#include "reportwriter/datasource.h"
#include "reportwriter/pagemodel.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace rw
{

class Report;

// A printable element of a band; its box is in millimetres from the band's top-left corner (left margin).
class Component
{
public:
    enum class Kind { Label, DBText, Memo, Line, Shape, Image, SystemVariable, Polyline };
    explicit Component(Kind kind) : kind_(kind) {}
    virtual ~Component() = default;
    Kind kind() const { return kind_; }

    QString name;
    QRectF box;
    Font font;
    Align alignment = Align::Left;
    bool visible = true;

private:
    Kind kind_;
};

struct Label : Component {
    Label() : Component(Kind::Label) {}
    QString caption;
};

// A field of the current row, or a report variable, shown with a display format.
struct DBText : Component {
    DBText() : Component(Kind::DBText) {}
    QString dataField;
    QString variable; // when set, the report's variable of that name instead of a field
    QString displayFormat;
    bool blankWhenZero = false;
    // Printed only when the value differs from the line above (and on the first line of a page).
    bool suppressRepeatedValues = false;
};

// Text wrapped at word boundaries within its width; the band grows to hold it.
struct Memo : Component {
    Memo() : Component(Kind::Memo) {}
    QString dataField; // empty: `lines` is printed
    QString lines;
};

struct Line : Component {
    Line() : Component(Kind::Line) {}
    enum class Orientation { Horizontal, Vertical } orientation = Orientation::Horizontal;
    double thicknessPt = 0.75;
};

// A filled box without outline.
struct Shape : Component {
    Shape() : Component(Kind::Shape) {}
    QColor brush = QColor(230, 230, 230);
};

// A picture stretched within its box keeping its aspect ratio, aligned left and top.
struct Image : Component {
    Image() : Component(Kind::Image) {}
    QImage picture;
    int tag = 0;
};

// A line through points given in millimetres from the band's top-left corner (a chart's series): one vector
// path on every device. The font's colour is the line's.
struct Polyline : Component {
    Polyline() : Component(Kind::Polyline) {}
    QPolygonF points;
    double thicknessPt = 1.0;
};

struct SystemVariable : Component {
    SystemVariable() : Component(Kind::SystemVariable) {}
    // PageOfPages: "3 de 12" (the count is filled in once the last page is laid out).
    enum class Variable { PageNumber, PrintDateTime, PageOfPages } variable = Variable::PageNumber;
    QString displayFormat;
};

class Band
{
public:
    enum class Type { Header, Title, Detail, GroupHeader, GroupFooter, Footer, Summary };
    Band(Type type, double heightMm) : type(type), height(heightMm) {}

    Type type;
    double height;
    QString name;
    bool visible = true;
    // Runs before each printing of the band; it may read the current row and change components.
    std::function<void()> beforePrint;

    template <typename T> T *add(const QString &name = {})
    {
        auto c = std::make_unique<T>();
        c->name = name;
        T *raw = c.get();
        components.push_back(std::move(c));
        return raw;
    }
    Component *find(const QString &name) const;
    std::vector<std::unique_ptr<Component>> components;
};

// A group breaks when its field's value changes; its footer prints after the last line of the group. A header
// that starts a group is never the last thing on a page: the headers after it and the first line come along.
struct Group {
    QString breakField;
    // The group's name in the preview's outline, read at its first line; the break value when not set.
    std::function<QString()> outlineCaption;
    std::unique_ptr<Band> header; // height 0 in the library's reports
    std::unique_ptr<Band> footer;
    // The header again at the top of a page that goes on with the group's lines.
    bool repeatHeader = false;
    // Listed in the preview's outline (a second group on the same field, say, need not be).
    bool inOutline = true;
    // The group's last line goes to the next page with the footer rather than leave it alone there.
    bool keepFooterWithLastLine = false;
};

struct PageSetup {
    QSizeF paperMm{297, 210}; // A4 landscape
    double marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    QString documentName = QStringLiteral("Report");
};

class Generator;
class Device;

// A banded report: bands and groups over a data source, printed to a device chosen by name.
class Report : public QObject
{
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    PageSetup page;
    Band *header();
    // Printed once, below the first page's header, before the first line.
    Band *title();
    Band *detail();
    Band *footer();
    Band *summary();
    Group *addGroup(const QString &breakField, double footerHeightMm);
    const std::vector<std::unique_ptr<Group>> &groups() const { return groups_; }
    // A component of any band by its name; null when there is none.
    Component *findComponent(const QString &name) const;

    // Named values the caller sets for the layout to print (a range, a target), beside the rows.
    QVariantMap variables;

    void setDataSource(DataSource *source) { data_ = source; }
    DataSource *dataSource() const { return data_; }

    // Runs once before each printing of the report.
    std::function<void()> beforePrint;

    // "Screen", "Printer" or "PDFFile".
    QString deviceType = QStringLiteral("Screen");
    QString textFileName;          // the output file of "PDFFile"
    bool showPrintDialog = true;   // "Printer"
    bool allowPrintToFile = false; // offered by the viewer
    QString printerOutputFileName; // "Printer" into a PDF file instead of the system's printer
    QWidget *dialogParent = nullptr;

    // Prints to the device deviceType names. "Screen" produces the pages for the viewer (see lastDocument).
    void print();
    // Prints to a device: its pages as they are laid out; printed() unless the device declined (the print
    // dialog was cancelled).
    void print(Device &device);
    // Produces the whole page model (also what the devices print).
    const Document &generate(); // kept as lastDocument()
    const Document &lastDocument() const { return last_; }

    // Lays pages out one at a time (the viewer shows the first before the last is laid out).
    std::unique_ptr<Generator> startGeneration();

Q_SIGNALS:
    void printed();

private:
    friend class Generator;
    std::unique_ptr<Band> header_, title_, detail_, footer_, summary_;
    std::vector<std::unique_ptr<Group>> groups_;
    DataSource *data_ = nullptr;
    Document last_;
};

} // namespace rw
