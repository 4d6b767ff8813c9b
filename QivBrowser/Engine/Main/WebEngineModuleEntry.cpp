// The entry of the web engine's module (WebEngineModule.h).

#include "BrowserFeature/WebEngine/WebEngineSchemes.h"
#include "QivBrowser/Engine/WebBrowserEngine.h"
#include "QivBrowser/Engine/WebEngineModule.h"

extern "C" __attribute__((visibility("default"))) void qiv_web_engine_maker(
    const qiv::Clock* clock, qiv::Sleeper* sleeper, qiv::AppContainer::BrowserEngineMaker* maker) {
    // Only the program's loader calls this, once, before any profile exists:
    // the engine's URL schemes can be registered until its context starts.
    qiv::registerWebEngineSchemes();
    *maker = qiv::WebBrowserEngine::maker(*clock, *sleeper);
}

// The loader names the entry by this signature.
static_assert(std::is_same_v<decltype(&qiv_web_engine_maker), qiv::WebEngineModule::Entry>);
