// The entry of the web engine's module (WebEngineModule.h).

#include "BrowserFeature/WebEngine/WebEngineSchemes.h"
#include "QivBrowser/App/EngineSeam/WebEngineBuildNote.h"
#include "QivBrowser/App/EngineSeam/WebEngineModule.h"
#include "QivBrowser/Engine/WebBrowserEngine.h"
#include "QivBrowser/Engine/WebEngineBuild.h"

// The build mark, where the loader reads it before loading this module (a
// note of its own) and, through this symbol, once loaded, before its entry.
extern "C" __attribute__((visibility("default"), used, section(".note.qiv.web-engine-build"), aligned(4)))
const qiv::WebEngineBuildNote::Note qiv_web_engine_build = qiv::WebEngineBuildNote::make(QIV_WEB_ENGINE_BUILD);

extern "C" __attribute__((visibility("default"))) void qiv_web_engine_maker(const qiv::Clock* clock,
                                                                            qiv::Sleeper* sleeper,
                                                                            qiv::BrowserEngineMaker* maker) {
    // Only the program's loader calls this, once, before any profile exists:
    // the engine's URL schemes can be registered until its context starts.
    qiv::registerWebEngineSchemes();
    *maker = qiv::WebBrowserEngine::maker(*clock, *sleeper);
}

// The loader names the entry and the mark by these.
static_assert(std::is_same_v<decltype(&qiv_web_engine_build), const qiv::WebEngineBuildNote::Note*>);
static_assert(std::is_same_v<decltype(&qiv_web_engine_maker), qiv::WebEngineModule::Entry>);
