/*
 * Answers the platform questions of the command-line programs on POSIX systems: whether the
 * environment names a display, and what the arguments say as strictly decoded UTF-8.
 */
#include "cli/cli.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <stdexcept>

namespace cli
{

bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void prepareStandardStreams()
{
    // They are so already.
}

QStringList arguments(int argc, char **argv)
{
    QStringList texts;
    for (int i = 0; i < argc; ++i) {
        // Stateless makes a sequence cut off at the end of an argument an error, instead of
        // holding it back for more input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        texts << utf8(QByteArrayView(argv[i]));
        if (utf8.hasError())
            throw std::invalid_argument(QStringLiteral("argument %1 ('%2') is not UTF-8 text; file names and "
                                                       "values must be UTF-8")
                                            .arg(i)
                                            .arg(texts.last())
                                            .toStdString());
    }
    return texts;
}

} // namespace cli
