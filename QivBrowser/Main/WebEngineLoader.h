#pragma once

#include "CoreKit/Async/Clock.h"
#include "QivBrowser/App/EngineSeam/BrowserEngine.h"

#include <filesystem>

namespace qiv {

// Finds and loads the web engine's module (QivBrowser/App/EngineSeam/WebEngineModule.h).
class WebEngineLoader {
public:
    // Where the module must be: beside the program in its build tree, else
    // where the install put it relative to the program's folder. It may not
    // be there (yet).
    static std::filesystem::path locate();

    // Checks the module at `path` (WebEngineModuleFile: that no other user
    // can have put it there, that it is whole and of this program's build),
    // gives the engine what it would have had set up before the application
    // object (the shared graphics context its views draw through), then loads
    // it and gives its maker. A module that fails a check, or cannot be
    // loaded, is logged and gives the maker of an engine whose pages say why
    // the browser cannot show them (UnavailableBrowserEngine); the rest of the
    // application goes on.
    static BrowserEngineMaker load(const std::filesystem::path& path, const Clock& clock, Sleeper& sleeper);
};

}  // namespace qiv
