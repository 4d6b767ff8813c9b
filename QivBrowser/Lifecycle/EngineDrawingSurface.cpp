#include "QivBrowser/Lifecycle/EngineDrawingSurface.h"

#include "CoreKit/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QVersionNumber>
#include <QtGui/QBackingStore>
#include <QtGui/QOpenGLContext>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <dlfcn.h>

namespace qiv {

namespace {

// Qt 6.4's QPlatformBackingStoreRhiConfig (qpa/qplatformbackingstore.h, a
// private header): whether it is on, the graphics API (0: OpenGL) and the
// debug layer, in this order.
struct BackingStoreRhiConfig {
    bool enable = false;
    int api = 0;
    bool debugLayer = false;
};
static_assert(sizeof(BackingStoreRhiConfig) == 12);

// QPlatformBackingStore::setRhiConfig and QPlatformBackingStore::rhi() of
// QtGui (private, exported): the one call Qt makes when it makes a window for
// such views, and whether it made the composition.
struct BackingStoreCalls {
    void (*setRhiConfig)(void* store, const BackingStoreRhiConfig* config) = nullptr;
    void* (*rhi)(const void* store) = nullptr;

    bool available() const { return setRhiConfig && rhi; }

    static const BackingStoreCalls& find() {
        static const BackingStoreCalls calls = [] {
            BackingStoreCalls found;
            // The layout above is 6.4's; elsewhere Qt remakes the window as it would.
            const QVersionNumber running = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
            if (running.majorVersion() != 6 || running.minorVersion() != 4) return found;
            found.setRhiConfig = reinterpret_cast<decltype(found.setRhiConfig)>(
                ::dlsym(RTLD_DEFAULT, "_ZN21QPlatformBackingStore12setRhiConfigERK30QPlatformBackingStoreRhiConfig"));
            found.rhi =
                reinterpret_cast<decltype(found.rhi)>(::dlsym(RTLD_DEFAULT, "_ZNK21QPlatformBackingStore3rhiEv"));
            return found;
        }();
        return calls;
    }
};

}  // namespace

EngineDrawingSurface::EngineDrawingSurface(QWidget& window, std::function<bool()> due, QString name)
    : QObject(&window), window_(window), due_(std::move(due)), name_(std::move(name)) {
    if (!due_) due_ = [] { return QOpenGLContext::globalShareContext() != nullptr; };
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

EngineDrawingSurface::~EngineDrawingSurface() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool EngineDrawingSurface::eventFilter(QObject* watched, QEvent* event) {
    // Qt decides whether to remake a window while a widget takes its new
    // parent, after the parent was told of its new child (and, for a widget
    // that had a native window of its own, after the widget was told first).
    const QEvent::Type type = event->type();
    if ((type == QEvent::ChildAdded || type == QEvent::ParentAboutToChange) && state_ == State::Waiting && due_())
        prepare();
    return QObject::eventFilter(watched, event);
}

void EngineDrawingSurface::readyNow() {
    if (state_ == State::Waiting && due_()) prepare();
}

void EngineDrawingSurface::readyAsMade() {
    if (state_ != State::Waiting || !due_()) return;
    // Its id makes the native window (a top-level one is native anyway).
    (void)window_.winId();
    prepare();
}

void EngineDrawingSurface::prepare() {
    QWindow* native = window_.windowHandle();
    // Not made yet: Qt makes it for the engine's views itself when they are in it by then.
    if (!native || !window_.testAttribute(Qt::WA_WState_Created) || !window_.backingStore()) return;
    if (native->surfaceType() == QSurface::OpenGLSurface) {
        finish(State::Ready);
        return;
    }
    const BackingStoreCalls& calls = BackingStoreCalls::find();
    if (!calls.available()) {
        finish(State::LeftToQt);
        return;
    }
    void* store = window_.backingStore()->handle();
    native->setSurfaceType(QSurface::OpenGLSurface);
    const BackingStoreRhiConfig openGL{.enable = true, .api = 0, .debugLayer = false};
    calls.setRhiConfig(store, &openGL);
    if (!calls.rhi(store)) {
        // No composition on this window: as a plain window, Qt remakes it with one.
        native->setSurfaceType(QSurface::RasterSurface);
        finish(State::LeftToQt);
        return;
    }
    finish(State::Ready);
}

void EngineDrawingSurface::finish(State state) {
    state_ = state;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    if (state == State::Ready) {
        qCInfo(Log::ui()).noquote() << name_ + QStringLiteral("已为网页引擎的绘制备好，原窗口保留");
    } else {
        qCWarning(Log::ui()).noquote() << name_ + QStringLiteral("无法就地为网页引擎的绘制备好，将由 Qt 重建");
    }
}

}  // namespace qiv
