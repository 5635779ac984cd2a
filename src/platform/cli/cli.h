#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// What the project's command-line programs share: the version, the standard options and a quiet start.
namespace cli
{

// The product version, as the build defines it.
QString version();

// Drops Qt's start-up notes that tell the user of a command nothing (the runtime folder and the like); every
// other message goes on to standard error as before. Call before the application object exists.
void quietStartUpChatter();

// Adds --help and --version, parses, and answers what needs no further work: 0 after printing the help or the
// version, 2 after naming a bad option or value (with the usage), -1 when the program goes on. An option
// given twice is refused (the parser would keep the last value and drop the first silently), except those
// named repeatable.
int parse(QCommandLineParser &parser, const QStringList &arguments, const QStringList &repeatable = {});

// One line on standard error, prefixed with the program's name, then the usage; returns 2 for main.
int usageError(const QCommandLineParser &parser, const QString &message);

// True when windows can be shown: a platform is chosen, or an X or Wayland display is there (always on
// Windows).
bool displayAvailable();

// Standard output and error as the programs write them everywhere: UTF-8 bytes, lines ending in "\n" (on
// Windows: binary streams, and a console shows UTF-8). Call first in main.
void prepareStandardStreams();

// The program's arguments as text: their UTF-8 bytes on POSIX systems, the UTF-16 command line on Windows
// (argv there is in the ANSI code page, which cannot name every file). Throws std::invalid_argument naming an
// argument that is no UTF-8, rather than reading it as other text.
QStringList arguments(int argc, char **argv);

} // namespace cli
