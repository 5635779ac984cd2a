#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QUrl>

// Rows of CSV text (quotes, doubled quotes and line breaks inside quotes as spreadsheets write them).
inline QList<QStringList> csvRows(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        any = true;
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field, field.clear();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            row << field, field.clear();
            rows << row, row.clear();
            any = false;
        } else {
            field += c;
        }
    }
    if (any) rows << (row << field);
    return rows;
}

// A workbook's first sheet as LibreOffice Calc reads it, converted to CSV by Calc itself: with shown, each
// cell as Calc shows it under its format; without, the value (numbers to 15 significant digits). A private
// profile in workDir lets tests run side by side; Calc runs in the C.UTF-8 locale. Empty when Calc is missing
// or fails (the caller's assertion says so).
inline QList<QStringList> calcCells(const QString &xlsx, const QString &workDir, bool shown)
{
    const QString out = workDir + QStringLiteral("/calc-out");
    QDir().mkpath(out);
    QProcess p;
    // Calc shows numbers in its locale: the same for every run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") +
                 QUrl::fromLocalFile(workDir + QStringLiteral("/calc-profile")).toString(),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,") +
                 (shown ? QStringLiteral("true") : QStringLiteral("false")),
             QStringLiteral("--outdir"), out, xlsx});
    if (!p.waitForFinished(180000) || p.exitCode() != 0) return {};
    QFile csv(out + QLatin1Char('/') + QFileInfo(xlsx).completeBaseName() + QStringLiteral(".csv"));
    if (!csv.open(QIODevice::ReadOnly)) return {};
    const QList<QStringList> rows = csvRows(QString::fromUtf8(csv.readAll()));
    csv.remove();
    return rows;
}
