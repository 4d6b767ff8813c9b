#pragma once

#include "QivBrowser/App/EngineSeam/BrowserEngine.h"

#include <functional>

namespace qiv {

// The browser's engine-bound pieces made the first time something needs
// them: a page, an incognito window, a download command or a clearing of
// website data. Until then the container holds stand-ins and nothing of the
// engine is loaded; `start` only notes that the browser started, and the real
// pieces start as they are made. `load` gives the real maker (the engine's
// code is loaded then); it runs at most once, on the main thread, and must
// not fail: a program that cannot load its engine gives the maker of one
// whose pages say so (UnavailableBrowserEngine).
//
// Given `warmUp`, the start also hands it the loading: `warmUp` runs it when
// it will (in idle time, say), and a page asked for afterwards finds the
// engine's code loaded. Loading makes none of the pieces; a need that comes
// first loads as before, and the warm-up then does nothing.
class DeferredBrowserEngine {
public:
    using Loader = std::function<BrowserEngineMaker()>;
    using WarmUp = std::function<void(std::function<void()> load)>;

    static BrowserEngineMaker maker(Loader load, WarmUp warmUp = {});
};

}  // namespace qiv
