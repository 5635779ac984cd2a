#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <stdexcept>

namespace frame
{

// A report run without windows: the report opened from the request's parameters as the form opens it (no
// form is made), written to files instead of the preview or the printer.

struct ReportRequest {
    QDate date;        // the day layouts' slaughter day
    QDate from, to;    // the trend's range of slaughter days
    double line = 0;   // 0: the line the form opens with (the first of the user's lines); a whole number
    double camara = 0; // 0: all chambers; a whole number
    int layout = 0;    // report::kSynthetic ... report::kTrendLayout
    int order = 0;     // 0 sequence and check time, 1 check time
    QString pdf, xlsx, csv;
    // The trend only: a CSV of the chambers whose control signal reaches the range's last day (a header row
    // alone when none), for a night job to act on without reading the PDF.
    QString signalsCsv;
    // Told each finished page of a long report.
    std::function<void(int pages)> progress;
};

enum class ReportOutcome { Written, NoData };

// A request refused before the report runs (a value out of range, an output file that cannot be written):
// nothing was read or written.
struct RequestRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws RequestRefused, or std::runtime_error with the message the form showed (or the error) when the run
// fails. No output file changes unless all are written.
ReportOutcome RelatorioArquivos(const ReportRequest &request);

} // namespace frame
