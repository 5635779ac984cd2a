/*
 * Gives the command-line programs their display answer, stream set-up and argument list on
 * Windows.
 */
#include "cli/cli.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

namespace cli
{

bool displayAvailable()
{
    return true;
}

void prepareStandardStreams()
{
    // Binary mode keeps the C runtime from writing "\n" as "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

QStringList arguments(int, char **)
{
    QStringList texts;
    int count = 0;
    if (wchar_t **list = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            texts << QString::fromWCharArray(list[i]);
        // The list is a single block that belongs to the caller, so one call frees it.
        LocalFree(list);
    }
    return texts;
}

} // namespace cli
