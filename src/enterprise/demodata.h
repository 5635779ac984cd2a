#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace enterprise
{

struct DemoOptions {
    QDate endDate = QDate::currentDate(); // the last slaughter day
    int days = 60;
    int headPerDay = 900; // over both active lines, two to one
    quint64 seed = 1;
    QString user = QStringLiteral("KORVA"); // the demo's default user
    QString rolePassword;                   // the password of the role KORVA_USER
    // The moment the demo stands for (a wall-clock time): nothing is slaughtered or weighed after it, so that
    // its last days are partly done, as in a plant. Invalid: every day complete, its checks up to the end of
    // the day after the last one.
    QDateTime madeAt;
};

struct DemoSummary {
    qint64 rows = 0;
    qint64 carcasses = 0;
    qint64 checkWeighings = 0;
};

// Fills a new enterprise database with deterministic demo data (the same seed and end date give the same
// rows): companies, users, lines, chambers and addresses, then day by day lots, purchase orders, slaughter
// records, hot weighings and the check weighings done by the end of the day after the end date. Each day is
// one transaction. `progress` is told each finished day.
DemoSummary generateDemoData(QSqlDatabase &connection, const DemoOptions &options,
                             const std::function<void(int day, int days)> &progress = {});

// A small Windows bitmap (BMP file) of the given size, for company logos.
QByteArray demoLogoBmp(int width, int height);

} // namespace enterprise
