// The shared library's C entry points. Start-up runs when the library is loaded; no C++ exception leaves
// an export: the error's text waits in KorvaLastError() for the host.

#include "frame/Library.h"
#include "frame/PesagemConferenciaCarcaca.h"

#include <string>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace
{

// Function-local: start-up runs from the loader, possibly before namespace-scope objects are constructed.
std::string &lastError()
{
    static std::string text;
    return text;
}
std::string &startUpError()
{
    static std::string text;
    return text;
}

template <typename F> void guarded(F body)
{
    lastError().clear();
    try {
        body();
    } catch (const std::exception &e) {
        lastError() = e.what();
    } catch (...) {
        lastError() = "Erro desconhecido.";
    }
}

// The library stays mapped after the host unloads it (Qt's type registry points into it), so a later load
// runs no loader hook: a call after LibExit starts the library afresh, as a new load would.
void requireStarted()
{
    if (frame::isStarted()) return;
    if (!startUpError().empty()) throw std::runtime_error(startUpError());
    frame::startUp();
}

#ifndef _WIN32
// Qt and SQLite stay in the process when the host unloads this library: unloading and reloading Qt inside
// one process is not supported.
void pinSharedLibraries()
{
    for (const char *name : {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6", "libQt6Sql.so.6",
                             "libQt6PrintSupport.so.6", "libsqlite3.so.0"})
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

__attribute__((constructor)) void onLoad()
{
#ifndef _WIN32
    pinSharedLibraries();
#endif
    guarded([] { frame::startUp(); });
    startUpError() = lastError();
    lastError().clear();
}

} // namespace

extern "C" {

KORVA_API void KORVA_CALL DBSync(uint32_t, uint32_t handle, uint32_t)
{
    guarded([&] {
        requireStarted();
        frame::DBSync(handle);
    });
}

KORVA_API void KORVA_CALL Ex_F_RPesagemConferenciaCarcaca(uint32_t, uint8_t modal)
{
    guarded([&] {
        requireStarted();
        frame::Ex_F_RPesagemConferenciaCarcaca(modal != 0);
    });
}

KORVA_API void KORVA_CALL LibExit(void)
{
    guarded([] {
        frame::shutDown();
        startUpError().clear();
    });
}

KORVA_API const char *KORVA_CALL KorvaLastError(void)
{
    return lastError().c_str();
}
}
