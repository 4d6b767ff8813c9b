#include "QivBrowser/Main/WebEngineLoader.h"

#include "CoreKit/Log.h"
#include "QivBrowser/Engine/WebEngineModule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QOpenGLContext>
#include <QtGui/QSurfaceFormat>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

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

[[noreturn]] void engineLoadFailed(const QString& path, const char* error) {
    std::fprintf(stderr, "网页引擎无法载入（%s）：%s\n", qUtf8Printable(path), error ? error : "");
    std::_Exit(EXIT_FAILURE);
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

QString WebEngineLoader::locate() {
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    for (const QString& candidate : {folder + QStringLiteral(QIV_WEB_ENGINE_MODULE_FOLDER), folder}) {
        const QString path = candidate + QLatin1Char('/') + QLatin1String(WebEngineModule::fileName);
        if (QFileInfo(path).isFile()) return QFileInfo(path).absoluteFilePath();
    }
    return {};
}

BrowserLifecycle::EngineMaker WebEngineLoader::load(const QString& path, const Clock& clock, Sleeper& sleeper) {
    QElapsedTimer timer;
    timer.start();
    makeGlobalShareContext();
    const qint64 contextTime = timer.elapsed();
    // Local: the engine's libraries stay out of the global scope; never unloaded, as the engine cannot be.
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) engineLoadFailed(path, ::dlerror());
    auto entry = reinterpret_cast<WebEngineModule::Entry>(::dlsym(module, WebEngineModule::entryName));
    if (!entry) engineLoadFailed(path, ::dlerror());
    AppContainer::BrowserEngineMaker maker;
    entry(&clock, &sleeper, &maker);
    qCInfo(Log::ui()).noquote()
        << QStringLiteral("网页引擎已载入，用时 %1 ms，其中图形上下文 %2 ms").arg(timer.elapsed()).arg(contextTime);
    return maker;
}

}  // namespace qiv
