// Demo data generator throughput: rows per second and file size.
//   bench_demodata PATH [DAYS=365] [HEAD_PER_DAY=3600]
#include "enterprise/demodata.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_demodata PATH [DAYS] [HEAD_PER_DAY]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    enterprise::DemoOptions o;
    o.endDate = QDate(2026, 12, 16);
    o.days = argc > 2 ? std::atoi(argv[2]) : 365;
    o.headPerDay = argc > 3 ? std::atoi(argv[3]) : 3600;
    // A -wal or -shm file left beside a new database would belong to the old one, so all three
    // names are removed first. On a first run there is nothing to remove, and the result is
    // ignored.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase c = enterprise::createDatabase(path, QStringLiteral("bench"), QStringLiteral("KORVA"));
    const auto summary = enterprise::generateDemoData(c, o);
    // Qt wants no live QSqlDatabase copy when a connection is removed, so this handle is emptied
    // before closeDatabase is called by name.
    c = QSqlDatabase();
    enterprise::closeDatabase(QStringLiteral("bench"));
    // Read after the close, so the seconds cover creating, filling and closing the database, and
    // the size below is that of the closed file.
    const double seconds = timer.elapsed() / 1000.0;
    const double mib = QFileInfo(path).size() / (1024.0 * 1024.0);
    std::printf(
        "days=%d head/day=%d carcasses=%lld checks=%lld rows=%lld seconds=%.1f rows/s=%.0f file=%.1f MiB\n",
        o.days, o.headPerDay, static_cast<long long>(summary.carcasses),
        static_cast<long long>(summary.checkWeighings), static_cast<long long>(summary.rows), seconds,
        summary.rows / seconds, mib);
    return 0;
}
