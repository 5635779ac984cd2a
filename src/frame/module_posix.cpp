#include "frame/module.h"

#include <dlfcn.h>

#include <initializer_list>

namespace frame::module
{

void pinLibraries()
{
    // This module itself is linked -z nodelete.
    for (const char *name : {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6", "libQt6Sql.so.6",
                             "libQt6PrintSupport.so.6", "libsqlite3.so.0"})
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void addPluginFolder()
{
    // Qt's plugins are installed with Qt, where it looks by itself.
}

} // namespace frame::module
