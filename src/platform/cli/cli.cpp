/*
 * Handles the part of the command line that the programs share. parse() adds the two standard
 * options, reads the arguments and hands mistakes to usageError(), so its result is either an exit
 * code or -1 to go on. Separately, quietStartUpChatter() puts filter() in front of Qt's message
 * handler and keeps the replaced handler in a file-level pointer, through which the messages that
 * pass are sent on.
 */
#include "cli/cli.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace cli
{

QString version()
{
    return QStringLiteral(KORVA_VERSION);
}

namespace
{

// Qt names the program from the application object, which may not exist yet while the arguments are read.
QString helpText(const QCommandLineParser &parser)
{
    return parser.helpText().replace(QLatin1String("<executable_name>"), QCoreApplication::applicationName());
}

QtMessageHandler previousHandler = nullptr;

void filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Notes of the platform about its own set-up, printed on every start on a server or in a container.
    static const char *const chatter[] = {
        "QStandardPaths: XDG_RUNTIME_DIR not set",
        "QStandardPaths: runtime directory",
        "QStandardPaths: wrong permissions on runtime directory",
        "This plugin does not support propagateSizeHints()",
        // Qt's drivers repeat a statement's error, or a lost connection's, which the program reports itself.
        "QODBCResult::exec: Unable to execute statement",
        "Unable to free statement: no connection to the server",
        "QSqlQuery::prepare: database not open",
        "QSqlQuery::exec: database not open",
    };
    // Critical and fatal messages skip the list, so they are passed on even when their text starts
    // like one of the notes.
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) {
        for (const char *note : chatter)
            if (message.startsWith(QLatin1String(note))) return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

} // namespace

void quietStartUpChatter()
{
    // The initialiser of the static runs once. A second installation would return filter() itself
    // as the previous handler, and filter() would then call itself without end.
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(filter);
        return true;
    }();
    (void)installed;
}

int usageError(const QCommandLineParser &parser, const QString &message)
{
    std::fprintf(stderr, "%s: %s\n%s", qUtf8Printable(QCoreApplication::applicationName()),
                 qUtf8Printable(message), qUtf8Printable(helpText(parser)));
    return 2;
}

int parse(QCommandLineParser &parser, const QStringList &arguments, const QStringList &repeatable)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption showVersion(QStringLiteral("version"),
                                         QStringLiteral("Shows the version and exits."));
    parser.addOption(help);
    parser.addOption(showVersion);
    if (!parser.parse(arguments)) return usageError(parser, parser.errorText());
    QStringList seen;
    // optionNames() has one entry for each time an option was given: "--x 1 --x 2" yields x twice,
    // and the second is refused unless x is repeatable.
    for (const QString &name : parser.optionNames()) {
        if (seen.contains(name) && !repeatable.contains(name))
            return usageError(parser, QStringLiteral("--%1 is given more than once; give it once").arg(name));
        seen << name;
    }
    // Help comes before the version, so with both given only the help is printed.
    if (parser.isSet(help)) {
        std::fputs(qUtf8Printable(helpText(parser)), stdout);
        return 0;
    }
    if (parser.isSet(showVersion)) {
        std::printf("%s %s\n", qUtf8Printable(QCoreApplication::applicationName()),
                    qUtf8Printable(version()));
        return 0;
    }
    return -1;
}

} // namespace cli
