// Stand-ins for the web engine's module in the loader's tests: a shared object
// with a build mark (QIV_STAND_IN_MARK) as the real module carries it, and,
// when QIV_STAND_IN_ENTRY is set, an entry that ends the program at once: a
// loader that checks the mark never calls it.

#include "QivBrowser/App/EngineSeam/WebEngineBuildNote.h"
#include "QivBrowser/Engine/WebEngineBuild.h"

#include <cstdlib>

extern "C" __attribute__((visibility("default"), used, section(".note.qiv.web-engine-build"), aligned(4)))
const qiv::WebEngineBuildNote::Note qiv_web_engine_build = qiv::WebEngineBuildNote::make(QIV_STAND_IN_MARK);

#ifdef QIV_STAND_IN_ENTRY
// The real entry's signature does not matter: it is never called.
extern "C" __attribute__((visibility("default"))) void qiv_web_engine_maker(const void*, void*, void*) {
    std::abort();
}
#endif
