#pragma once

#include "reportwriter/pagemodel.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace rw
{

struct PageSetup;
class Generator;

// A PDF file written page by page (fonts embedded as tagged subsets, the outline as bookmarks): a page can be
// let go once added. Throws std::runtime_error, naming shownName (the target), when the file cannot be
// written; a file left by a failure is incomplete (staged files are dropped whole by files::OutputSet).
class PdfFile
{
public:
    PdfFile(const QString &fileName, const QSizeF &pageSizeMm, const QString &title,
            const QString &shownName = {});
    ~PdfFile();
    void addPage(const Page &page);
    void finish(const std::vector<OutlineNode> &outline);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Writes pages to a PDF file (fonts embedded) at fileName itself: give it a path staged by files::OutputSet,
// which puts it in place whole or not at all. Throws std::runtime_error, naming shownName (the target), when
// the file cannot be written.
void writePdf(const Document &document, const QString &fileName, const QString &title,
              const QString &shownName = {});
// Lays out the generator's remaining pages straight into a PDF, letting go of each page once it is written
// and settled (a page whose "x de y" waits for the count is kept to the end): the memory of a few pages, not
// of the whole report. progress gets the count of pages laid out.
void writePdf(Generator &generator, const QString &fileName, const QString &title,
              const QString &shownName = {}, const std::function<void(int)> &progress = {});
// Prints pages on a QPrinter-compatible device (the system printer or a file); false when the user cancelled
// the print dialog. Throws std::runtime_error when the printer fails.
bool printDocument(const Document &document, const PageSetup &page, bool showDialog,
                   const QString &outputFileName, QWidget *dialogParent);

} // namespace rw
