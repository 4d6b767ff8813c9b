#pragma once

#include "CoreKit/Async/Clock.h"
#include "QivBrowser/App/BrowserLifecycle.h"

#include <QtCore/QString>

namespace qiv {

// Finds and loads the web engine's module (QivBrowser/Engine/WebEngineModule.h).
class WebEngineLoader {
public:
    // Where the module is: in an install, at its place relative to the
    // program's folder; in the build folder, beside the program. Empty when
    // it is in neither.
    static QString locate();

    // Gives the engine what it would have had set up before the application
    // object (the shared graphics context its views draw through), then loads
    // the module at `path` and gives its maker. A module that cannot be
    // loaded ends the program with the loader's error on stderr.
    static BrowserLifecycle::EngineMaker load(const QString& path, const Clock& clock, Sleeper& sleeper);
};

}  // namespace qiv
