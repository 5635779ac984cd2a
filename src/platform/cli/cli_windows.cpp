#include "cli/cli.h"

#include <windows.h>

#include <shellapi.h>

namespace cli
{

bool displayAvailable()
{
    return true;
}

QStringList arguments(int, char **)
{
    QStringList texts;
    int count = 0;
    if (wchar_t **list = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            texts << QString::fromWCharArray(list[i]);
        LocalFree(list);
    }
    return texts;
}

} // namespace cli
