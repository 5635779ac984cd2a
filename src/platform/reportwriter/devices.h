#pragma once

#include "reportwriter/pagemodel.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace rw
{

class Generator;

// Where a report's pages go: begun once with the page size and the document's title, handed the pages in
// order as the generator lays them out, finished with the outline. The PDF file, the printer and the screen
// (the pages the viewer shows) are devices; Report::print(Device &) drives one.
class Device
{
public:
    virtual ~Device() = default;
    // pageCount: the report's page count where the device asks for it (needsPageCount), else 0. false: the
    // device takes nothing this time (the print dialog was cancelled) and no page follows.
    virtual bool begin(const QSizeF &pageSizeMm, const QString &title, int pageCount) = 0;
    virtual void addPage(const Page &page) = 0;
    virtual void finish(const std::vector<OutlineNode> &outline) = 0;
    // The printer offers the report's pages in its dialog: every page is laid out before begin.
    virtual bool needsPageCount() const { return false; }
    // A page once added is no longer needed (a file): its items are let go, so that a long report takes the
    // memory of a few pages.
    virtual bool letsPagesGo() const { return false; }
};

// Lays out the generator's remaining pages into the device (a page whose "x de y" waits for the count comes
// when the count is known); false when the device declined at begin. progress gets the pages laid out.
bool printTo(Generator &generator, Device &device, const QString &title,
             const std::function<void(int)> &progress = {});
// The pages of a document laid out already.
bool printTo(const Document &document, Device &device, const QString &title);

// A PDF file written page by page (fonts embedded as tagged subsets, the outline as bookmarks) at fileName
// itself: give it a path staged by files::OutputSet, which puts it in place whole or not at all. Throws
// std::runtime_error, naming shownName (the target), when the file cannot be written; a file left by a
// failure is incomplete.
class PdfFile : public Device
{
public:
    explicit PdfFile(const QString &fileName, const QString &shownName = {});
    ~PdfFile() override;
    bool begin(const QSizeF &pageSizeMm, const QString &title, int pageCount = 0) override;
    void addPage(const Page &page) override;
    void finish(const std::vector<OutlineNode> &outline) override;
    bool letsPagesGo() const override { return true; }

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The system's printer, through the print dialog or straight to the default one, or a PDF file chosen there
// (or set: outputFileName). The pages listed in the dialog are printed, each once. Where the system's print
// queue takes files (CUPS), the job is the report's own PDF (real fonts, the title as the job's name) with
// the dialog's choices; elsewhere the pages are painted on Qt's printer. Throws std::runtime_error when the
// list names no page of the report or the printer fails.
class Printer : public Device
{
public:
    Printer(bool showDialog, const QString &outputFileName, QWidget *dialogParent);
    ~Printer() override;
    bool begin(const QSizeF &pageSizeMm, const QString &title, int pageCount) override;
    void addPage(const Page &page) override;
    void finish(const std::vector<OutlineNode> &outline) override;
    bool needsPageCount() const override { return true; }

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Writes pages to a PDF file (see PdfFile). Throws std::runtime_error, naming shownName, when the file cannot
// be written.
void writePdf(const Document &document, const QString &fileName, const QString &title,
              const QString &shownName = {});
// Lays out the generator's remaining pages straight into a PDF, letting go of each page once it is written.
void writePdf(Generator &generator, const QString &fileName, const QString &title,
              const QString &shownName = {}, const std::function<void(int)> &progress = {});

} // namespace rw
