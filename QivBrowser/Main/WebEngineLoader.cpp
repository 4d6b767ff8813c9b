#include "QivBrowser/Main/WebEngineLoader.h"

#include "CoreKit/Log.h"
#include "QivBrowser/App/EngineSeam/UnavailableBrowserEngine.h"
#include "QivBrowser/App/EngineSeam/WebEngineBuildNote.h"
#include "QivBrowser/App/EngineSeam/WebEngineModule.h"
#include "QivBrowser/App/EngineSeam/WebEngineModuleFile.h"
#include "QivBrowser/Engine/WebEngineBuild.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QOpenGLContext>
#include <QtGui/QSurfaceFormat>

#include <cstring>
#include <exception>
#include <string>
#include <variant>

#include <dlfcn.h>
#include <unistd.h>

// Qt's own setter of the global share context (QtGui, private). The engine
// draws through the context that QGuiApplication makes when
// Qt::AA_ShareOpenGLContexts is set before it exists; without one it warns
// and turns its GPU off. Made here instead, just before the engine loads, it
// costs the first frame nothing. The engine and the widgets' GL set-up read
// the context, not the attribute, which may no longer be set once the
// application object exists (Qt warns). Its getter,
// QOpenGLContext::globalShareContext(), is public.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace qiv {

namespace {

using Problem = WebEngineModuleFile::Problem;

constexpr const char* programBuildMark = QIV_WEB_ENGINE_BUILD;
static_assert(sizeof(QIV_WEB_ENGINE_BUILD) == WebEngineBuildNote::markLength + 1);

BrowserEngineMaker unavailable(const Problem& problem) {
    qCCritical(Log::ui()).noquote() << WebEngineModuleFile::logLine(problem);
    // Only a change of mode or access list helps a writable folder, and the message says which.
    return UnavailableBrowserEngine::maker(WebEngineModuleFile::message(problem),
                                           problem.kind != Problem::Kind::Writable &&
                                               problem.kind != Problem::Kind::WritableThroughAccessList);
}

Problem loaderProblem(Problem::Kind kind, const std::filesystem::path& path, const char* detail) {
    return Problem{.kind = kind, .path = path.string(), .detail = detail ? detail : ""};
}

Problem otherBuild(const std::filesystem::path& path, const std::string& mark) {
    return loaderProblem(Problem::Kind::OtherBuild, path,
                         ("its build " + mark + ", this program's " + programBuildMark).c_str());
}

// What QGuiApplication does at its start under Qt::AA_ShareOpenGLContexts.
void makeGlobalShareContext() {
    if (!QOpenGLContext::globalShareContext()) {
        auto* context = new QOpenGLContext(QCoreApplication::instance());
        context->setFormat(QSurfaceFormat::defaultFormat());
        // A context that cannot be made leaves the engine to draw in software, as it would have before.
        if (context->create()) {
            qt_gl_set_global_share_context(context);
        } else {
            qCWarning(Log::ui()) << "网页引擎的共享图形上下文未能创建";
            delete context;
        }
    }
}

}  // namespace

std::filesystem::path WebEngineLoader::locate() {
    return WebEngineModuleFile::locate(QCoreApplication::applicationDirPath().toStdString(), QIV_BUILD_TREE_MARKER,
                                       QIV_WEB_ENGINE_MODULE_FOLDER, WebEngineModule::fileName);
}

BrowserEngineMaker WebEngineLoader::load(const std::filesystem::path& path, const Clock& clock, Sleeper& sleeper) {
    QElapsedTimer timer;
    timer.start();
    const auto trusted = WebEngineModuleFile::trusted(path, ::geteuid());
    if (const auto* problem = std::get_if<Problem>(&trusted)) return unavailable(*problem);
    const std::filesystem::path& module = std::get<std::filesystem::path>(trusted);
    const auto mark = WebEngineModuleFile::buildMark(module);
    if (const auto* problem = std::get_if<Problem>(&mark)) return unavailable(*problem);
    if (std::get<std::string>(mark) != programBuildMark)
        return unavailable(otherBuild(module, std::get<std::string>(mark)));

    makeGlobalShareContext();
    const qint64 contextTime = timer.elapsed();
    // Local: the engine's libraries stay out of the global scope; never unloaded, as the engine cannot be.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return unavailable(loaderProblem(Problem::Kind::NotLoadable, module, ::dlerror()));
    // Read again from what was loaded: the file may have been replaced since it was checked.
    const auto* note = static_cast<const WebEngineBuildNote::Note*>(::dlsym(handle, WebEngineBuildNote::symbolName));
    if (!note) return unavailable(loaderProblem(Problem::Kind::Unmarked, module, ::dlerror()));
    const std::string loadedMark(note->mark, ::strnlen(note->mark, sizeof note->mark));
    if (loadedMark != programBuildMark) return unavailable(otherBuild(module, loadedMark));
    auto entry = reinterpret_cast<WebEngineModule::Entry>(::dlsym(handle, WebEngineModule::entryName));
    if (!entry) return unavailable(loaderProblem(Problem::Kind::NoEntry, module, ::dlerror()));
    BrowserEngineMaker maker;
    try {
        entry(&clock, &sleeper, &maker);
    } catch (const std::exception& error) {
        return unavailable(loaderProblem(Problem::Kind::NotLoadable, module, error.what()));
    }
    qCInfo(Log::ui()).noquote()
        << QStringLiteral("网页引擎已载入，用时 %1 ms，其中图形上下文 %2 ms").arg(timer.elapsed()).arg(contextTime);
    return maker;
}

}  // namespace qiv
