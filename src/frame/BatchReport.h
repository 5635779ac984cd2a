#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace frame
{

// A report run without windows: the report form's own run with its fields set from the request, written to
// files instead of the preview or the printer.
struct ReportRequest {
    QDate date;
    double line = 0;   // 0 or less: the form's default line (the current company's first)
    double camara = 0; // 0: all chambers
    int layout = 0;    // 0 synthetic, 1 last weighing, 2 all weighings
    int order = 0;     // 0 sequence and check time, 1 check time
    QString pdf, xlsx, csv;
    // Told each finished page of a long report.
    std::function<void(int pages)> progress;
};

enum class ReportOutcome { Written, NoData };

// Throws std::runtime_error with the message the form showed (or the error) when the run fails.
ReportOutcome RelatorioArquivos(const ReportRequest &request);

} // namespace frame
