#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

// The machine's own programs the tests read their files back with (poppler's tools, python3). The Windows
// build's tests run under Wine, which starts a Unix program named by its Unix path; the files handed to it
// are named as Unix sees them (Wine's drive Z: is the root, C: the prefix's drive_c).
namespace hosttools
{

inline QString program(const QString &name)
{
#ifdef _WIN32
    return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/usr/bin/") + name;
#else
    return name;
#endif
}

inline QString path(const QString &file)
{
#ifdef _WIN32
    const QString p = QDir::fromNativeSeparators(file);
    if (p.startsWith(QLatin1String("Z:/"), Qt::CaseInsensitive)) return p.mid(2);
    if (p.startsWith(QLatin1String("C:/"), Qt::CaseInsensitive))
        return qEnvironmentVariable("WINEPREFIX") + QStringLiteral("/drive_c") + p.mid(2);
    return p;
#else
    return file;
#endif
}

inline QStringList arguments(QStringList args)
{
    for (QString &a : args)
        a = path(a);
    return args;
}

struct Output {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs PROGRAM with ARGS (file names among them) as the machine's own program, waited for.
inline Output run(const QString &name, const QStringList &args, int timeoutMs = 60000)
{
    Output o;
#ifdef _WIN32
    // Wine connects no pipe to a Unix program: it writes into files, and a status file last.
    QTemporaryDir dir;
    const QString out = path(dir.filePath(QStringLiteral("out"))),
                  err = path(dir.filePath(QStringLiteral("err"))),
                  status = path(dir.filePath(QStringLiteral("status")));
    QProcess p;
    p.start(QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("\"$0\" \"$@\" >'%1' 2>'%2'; echo $? >'%3.part' && "
                                       "mv '%3.part' '%3'")
                            .arg(out, err, status),
                        program(name)} +
                arguments(args));
    p.waitForFinished(timeoutMs);
    QFile done(dir.filePath(QStringLiteral("status")));
    for (int waited = 0; !done.exists() && waited < timeoutMs; waited += 20)
        QThread::msleep(20);
    if (!done.open(QIODevice::ReadOnly)) return o;
    o.exitCode = done.readAll().trimmed().toInt();
    QFile outFile(dir.filePath(QStringLiteral("out"))), errFile(dir.filePath(QStringLiteral("err")));
    if (outFile.open(QIODevice::ReadOnly)) o.out = outFile.readAll();
    if (errFile.open(QIODevice::ReadOnly)) o.err = errFile.readAll();
#else
    QProcess p;
    p.start(name, args);
    if (!p.waitForFinished(timeoutMs)) return o;
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = p.readAllStandardOutput();
    o.err = p.readAllStandardError();
#endif
    return o;
}

// Its standard output as text.
inline QString output(const QString &name, const QStringList &args)
{
    return QString::fromUtf8(run(name, args).out);
}

} // namespace hosttools
