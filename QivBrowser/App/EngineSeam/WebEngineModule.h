#pragma once

#include "CoreKit/Async/Clock.h"
#include "QivBrowser/App/EngineSeam/BrowserEngine.h"

namespace qiv::WebEngineModule {

// The browser's pieces on the web engine as a module of their own
// (Main/WebEngineModuleEntry.cpp), which the program loads when a page is
// first needed, so that neither the engine's libraries nor its graphics
// context stand between the start and the first frame. It takes the
// program's own code from the program, which exports just what the module
// uses; the module exports only its entry and its build mark
// (Main/WebEngineModule.version).
inline constexpr const char* fileName = "libqiv-web-engine.so";

// The module's one entry: registers the engine's schemes (the engine must not
// have started yet) and writes WebBrowserEngine's maker over `clock` and
// `sleeper` to `maker`.
inline constexpr const char* entryName = "qiv_web_engine_maker";
using Entry = void (*)(const Clock* clock, Sleeper* sleeper, BrowserEngineMaker* maker);

}  // namespace qiv::WebEngineModule
