#pragma once

#include "CoreKit/Async/Clock.h"
#include "QivBrowser/App/EngineSeam/BrowserEngine.h"

namespace qiv {

// The browser's engine-bound pieces on the web engine, as the container
// takes them (the normal scope's profile, and with it the engine's helper
// processes, made only by `start` or the first page): the download driver staging below the cache folder, the normal
// scope's page factory over the standard profile folders hearing the driver,
// the website-data cleaner over that factory's profile, a fresh incognito
// factory (an off-the-record profile of its own) hearing the driver for each
// incognito session, and the release of the driver's incognito helpers. The
// folders come from the XDG locations when the maker runs. The clock and the
// sleeper must outlive what it makes; the engine's schemes must be
// registered before the application object exists.
class WebBrowserEngine {
public:
    static BrowserEngineMaker maker(const Clock& clock, Sleeper& sleeper);
};

}  // namespace qiv
