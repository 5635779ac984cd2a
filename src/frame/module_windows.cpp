/*
 * Both operations start from the address of a function in this module, from which the Windows
 * loader finds the module itself, whatever file name it was loaded under.
 */
#include "frame/module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <initializer_list>
#include <string>

#include <windows.h>

namespace frame::module
{

namespace
{

HMODULE thisModule()
{
    HMODULE module = nullptr;
    // UNCHANGED_REFCOUNT takes no reference, so callers have no handle to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

} // namespace

void pinLibraries()
{
    HMODULE pinned = nullptr;
    // PIN holds the module until the process ends, however often FreeLibrary is called.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&thisModule), &pinned);
    // This lookup finds loaded modules and loads none; a name not in the process is passed over.
    for (const wchar_t *name : {L"Qt6Core.dll", L"Qt6Gui.dll", L"Qt6Widgets.dll", L"Qt6Sql.dll",
                                L"Qt6PrintSupport.dll", L"libsqlite3-0.dll"})
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &pinned);
}

void addPluginFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(thisModule(), path.data(), DWORD(path.size()));
        if (n == 0) return;
        // A filled buffer means a truncated path: at 260 characters n comes back as 260, and the
        // next try has 520.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const QString folder = QFileInfo(QString::fromStdWString(path)).absolutePath();
    if (!QCoreApplication::libraryPaths().contains(folder)) QCoreApplication::addLibraryPath(folder);
}

} // namespace frame::module
