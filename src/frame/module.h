#pragma once

// What the library asks of the loader, per platform: to stay in the process once loaded, and where Qt finds
// the plugins that came with it.
namespace frame::module
{

// Keeps Qt, SQLite and this module mapped when the host unloads the library: unloading and reloading Qt
// inside one process is not supported, and Qt's type registry points into this module.
void pinLibraries();

// Before the QApplication exists: the folder of this module among Qt's plugin folders, where a plant's copy
// keeps platforms/, sqldrivers/ and styles/ beside the library.
void addPluginFolder();

} // namespace frame::module
