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
// Given `warmUp`, the start also hands it, one at a time and each once the
// one before has run, the steps that ready what the first page needs without
// costing the idle program: loading the engine's code, then `codeLoaded` (the
// program's own readiness for the engine's drawing, say; may be empty).
// `warmUp` runs each when it will (in idle time, say), on the main thread.
// Neither makes a piece: the engine's profile, and with it its helper
// processes, waits for a need, as they would more than double the idle
// program's memory. A need that comes first loads what it needs as before; a
// page asked for ends the warm-up, as that page readies what is left itself.
// A page announced by the pages' prepare() (the user is about to type an
// address) makes the real pieces and has them ready the rest, on a warm-up
// turn: the memory is spent only once a page is all but asked for.
class DeferredBrowserEngine {
public:
    using Loader = std::function<BrowserEngineMaker()>;
    using WarmUp = std::function<void(std::function<void()> step)>;

    static BrowserEngineMaker maker(Loader load, WarmUp warmUp = {}, std::function<void()> codeLoaded = {});
};

}  // namespace qiv
