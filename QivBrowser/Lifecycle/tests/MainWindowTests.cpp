#include "QivBrowser/Lifecycle/MainWindow.h"

#include "QivBrowser/Lifecycle/EngineDrawingSurface.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Gui/WindowManagerProcess.h"
#include "TestSupport/Patience.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtOpenGLWidgets/QOpenGLWidget>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <vector>

// What the web engine's loader calls to make the engine's shared graphics
// context after the application object exists (QtGui, private).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace qiv {
namespace {

// A view that draws through the graphics stack into a texture the window
// composes, as the web engine's views do: one flat colour.
class MainWindowGLView final : public QOpenGLWidget {
public:
    static QColor colour() { return {200, 30, 40}; }
    using QOpenGLWidget::QOpenGLWidget;

protected:
    void paintGL() override {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(float(colour().redF()), float(colour().greenF()), float(colour().blueF()), 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
};

// The graphics driver is unloaded when its last context goes, before the
// leak check at exit, and the few bytes it keeps for the process then count
// as leaked. Kept loaded, as in the program, they stay reachable.
void mainWindowKeepGraphicsDriversLoaded() {
    std::vector<std::string> drivers;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string_view::npos || name.find("libgallium") != std::string_view::npos)
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) (void)::dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// The engine's shared graphics context, made once for the process as the loader makes it.
bool mainWindowMakeShareContext() {
    if (QOpenGLContext::globalShareContext()) return true;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    if (!context->create()) {
        delete context;
        return false;
    }
    qt_gl_set_global_share_context(context);
    mainWindowKeepGraphicsDriversLoaded();
    return true;
}

// The view's middle as the X server shows it: what the window really composed.
QColor mainWindowOnScreen(const QWidget& view) {
    const QPoint middle = view.mapToGlobal(view.rect().center());
    const QImage shot = view.screen()->grabWindow(0, middle.x() - 2, middle.y() - 2, 5, 5).toImage();
    return shot.isNull() ? QColor() : shot.pixelColor(2, 2);
}

bool mainWindowCloseTo(const QColor& seen, const QColor& wanted) {
    return seen.isValid() && colorsClose(seen, wanted, 8);
}

// Adds a GL view to `window`'s content, shows it and waits until it has drawn a frame.
MainWindowGLView* mainWindowAddGLView(QWidget& content) {
    auto* view = new MainWindowGLView(&content);
    int frames = 0;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, view, [&frames] { ++frames; });
    view->setGeometry(200, 150, 400, 300);
    view->show();
    const bool drawn = QTest::qWaitFor([&] { return frames > 0; }, qiv::test::patienceMs);
    QObject::disconnect(view, &QOpenGLWidget::frameSwapped, view, nullptr);
    return drawn ? view : nullptr;
}

// The main window is drawn plainly up to its first frame, with nothing of the
// graphics stack; once the engine's shared context exists, the first engine
// view that joins it draws in the same X window, composed on the screen.
TEST(MainWindowEngineDrawingX11, TheWindowKeepsItsNativeWindowWhenTheEngineFirstDraws) {
    MainWindow window;
    auto* content = new QWidget;
    window.setContent(content);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    EXPECT_EQ(window.windowHandle()->surfaceType(), QSurface::RasterSurface) << "plain up to the first frame";
    EXPECT_EQ(window.engineSurface().state(), EngineDrawingSurface::State::Waiting);
    const WId before = window.winId();

    ASSERT_TRUE(mainWindowMakeShareContext()) << "no OpenGL on this display";
    MainWindowGLView* view = mainWindowAddGLView(*content);
    ASSERT_NE(view, nullptr) << "the view never drew";
    EXPECT_EQ(window.engineSurface().state(), EngineDrawingSurface::State::Ready);
    EXPECT_EQ(window.winId(), before) << "the same X window";
    EXPECT_EQ(window.windowHandle()->surfaceType(), QSurface::OpenGLSurface);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return mainWindowCloseTo(mainWindowOnScreen(*view), MainWindowGLView::colour()); },
                        qiv::test::patienceMs))
        << "the view's frame is on the screen, seen " << mainWindowOnScreen(*view).name().toStdString();
    EXPECT_FALSE(showAndGrab(window, QStringLiteral("main-window-engine-view-in-place")).isNull());

    // Hidden and shown again (the tray), still the same window, still drawing.
    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    EXPECT_EQ(window.winId(), before);
    view->update();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return mainWindowCloseTo(mainWindowOnScreen(*view), MainWindowGLView::colour()); },
                        qiv::test::patienceMs));
}

// The same on a plain top-level window, with the engine due or not: not
// readied, Qt makes the window anew when the view joins it (what the main
// window must not meet); readied, it keeps it.
TEST(MainWindowEngineDrawingX11, OnlyAReadiedWindowIsKept) {
    struct Case {
        const char* name;
        bool due;
        EngineDrawingSurface::State state;
        bool sameWindow;
    };
    for (const Case& c : {Case{"not due", false, EngineDrawingSurface::State::Waiting, false},
                          Case{"due", true, EngineDrawingSurface::State::Ready, true}}) {
        SCOPED_TRACE(c.name);
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window.resize(800, 600);
        auto* surface = new EngineDrawingSurface(window, [due = c.due] { return due; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
        const WId before = window.winId();
        MainWindowGLView* view = mainWindowAddGLView(window);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(surface->state(), c.state);
        EXPECT_EQ(window.winId() == before, c.sameWindow);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return mainWindowCloseTo(mainWindowOnScreen(*view), MainWindowGLView::colour()); },
                            qiv::test::patienceMs))
            << "drawn either way";
    }
}

// Readied ahead of the engine's first view (in idle time): nothing before the
// window is made or while the engine is not due; once due, the window turns to
// the engine's drawing at once, in place, and the view that joins it later
// draws in it.
TEST(MainWindowEngineDrawingX11, ReadyingAheadWaitsForTheWindowAndTheEngine) {
    // As the loader leaves it before the window is readied.
    ASSERT_TRUE(mainWindowMakeShareContext()) << "no OpenGL on this display";
    struct Case {
        const char* name;
        bool shown;
        bool due;
        EngineDrawingSurface::State state;
        QSurface::SurfaceType surface;
    };
    for (const Case& c :
         {Case{"not made yet", false, true, EngineDrawingSurface::State::Waiting, QSurface::RasterSurface},
          Case{"not due", true, false, EngineDrawingSurface::State::Waiting, QSurface::RasterSurface},
          Case{"due", true, true, EngineDrawingSurface::State::Ready, QSurface::OpenGLSurface}}) {
        SCOPED_TRACE(c.name);
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window.resize(800, 600);
        auto* surface = new EngineDrawingSurface(window, [due = c.due] { return due; });
        surface->readyNow();
        if (!c.shown) EXPECT_EQ(surface->state(), EngineDrawingSurface::State::Waiting);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
        if (c.shown) surface->readyNow();
        EXPECT_EQ(surface->state(), c.shown ? c.state : EngineDrawingSurface::State::Waiting);
        EXPECT_EQ(window.windowHandle()->surfaceType(), c.surface);
        if (c.state != EngineDrawingSurface::State::Ready || !c.shown) continue;
        const WId before = window.winId();
        MainWindowGLView* view = mainWindowAddGLView(window);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(window.winId(), before) << "the same X window";
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return mainWindowCloseTo(mainWindowOnScreen(*view), MainWindowGLView::colour()); },
                            qiv::test::patienceMs));
        EXPECT_FALSE(showAndGrab(window, QStringLiteral("main-window-readied-ahead")).isNull());
    }
}

// Another browser window, made once the engine's code is in, is readied as
// it is made: before it shows, so that its first frame is composed already
// and the engine's first view joins the X window it was mapped as. Made while
// the engine is not due, it is left plain, as the main window at start.
TEST(MainWindowEngineDrawingX11, AWindowMadeWhileTheEngineIsDueIsReadiedBeforeItShows) {
    ASSERT_TRUE(mainWindowMakeShareContext()) << "no OpenGL on this display";
    struct Case {
        const char* name;
        bool due;
        EngineDrawingSurface::State state;
        QSurface::SurfaceType surface;
    };
    for (const Case& c : {Case{"not due", false, EngineDrawingSurface::State::Waiting, QSurface::RasterSurface},
                          Case{"due", true, EngineDrawingSurface::State::Ready, QSurface::OpenGLSurface}}) {
        SCOPED_TRACE(c.name);
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window.resize(800, 600);
        auto* surface = new EngineDrawingSurface(window, [due = c.due] { return due; }, QStringLiteral("无痕窗口"));
        surface->readyAsMade();
        EXPECT_EQ(surface->state(), c.state);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.testAttribute(Qt::WA_WState_Created), c.due) << "made only to be readied";
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
        EXPECT_EQ(window.windowHandle()->surfaceType(), c.surface);
        if (!c.due) continue;
        const WId mapped = window.winId();
        EXPECT_FALSE(showAndGrab(window, QStringLiteral("window-readied-as-made")).isNull());
        MainWindowGLView* view = mainWindowAddGLView(window);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(window.winId(), mapped) << "the same X window";
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return mainWindowCloseTo(mainWindowOnScreen(*view), MainWindowGLView::colour()); },
                            qiv::test::patienceMs));
        EXPECT_FALSE(showAndGrab(window, QStringLiteral("window-readied-as-made-engine-view")).isNull());
    }
}

// Hidden and shown again, the main window comes back where it was, also after
// the window manager moved it (the user's drag), on a bare X server and
// under a window manager that places new windows itself.
struct MainWindowPlacementX11 : ::testing::TestWithParam<bool> {
    WindowManagerProcess windowManager;
    QString xdotool;

    void SetUp() override {
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
        if (!GetParam()) {
            ASSERT_FALSE(WindowManagerProcess::displayManaged()) << "a bare server";
            return;
        }
        const WindowManagerProcess::Start started = windowManager.start();
        if (started == WindowManagerProcess::Start::Unavailable) GTEST_SKIP() << windowManager.problem().toStdString();
        ASSERT_EQ(started, WindowManagerProcess::Start::Managing) << windowManager.problem().toStdString();
    }

    // The window's place on the screen as the X server has it.
    QPoint onServer(WId window) const {
        QProcess query;
        query.start(xdotool, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
        if (!query.waitForFinished(10000)) return {-1, -1};
        QPoint place(-1, -1);
        for (const QString& line : QString::fromUtf8(query.readAllStandardOutput()).split(u'\n')) {
            if (line.startsWith(QStringLiteral("X="))) place.setX(line.mid(2).toInt());
            if (line.startsWith(QStringLiteral("Y="))) place.setY(line.mid(2).toInt());
        }
        return place;
    }
};

TEST_P(MainWindowPlacementX11, HiddenAndShownAgainTheWindowComesBackWhereItWas) {
    MainWindow window;
    window.setContent(new QWidget);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    const WId native = window.winId();
    // Moved from outside the application, as a drag through the window manager moves it.
    const QPoint moved(333, 222);
    ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("windowmove"), QString::number(native),
                                          QString::number(moved.x()), QString::number(moved.y())}),
              0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pos() == moved; }, qiv::test::patienceMs))
        << "at " << window.pos().x() << "," << window.pos().y();
    const QSize size = window.size();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window.hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, qiv::test::patienceMs));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
        // Where the X server has it (the window manager places a window before it maps it), and Qt's record.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return onServer(native) == moved && window.pos() == moved; }, qiv::test::patienceMs))
            << "back at " << onServer(native).x() << "," << onServer(native).y();
        EXPECT_EQ(window.size(), size);
        EXPECT_EQ(window.winId(), native);
    }
    EXPECT_FALSE(showAndGrab(window, GetParam() ? QStringLiteral("main-window-shown-again-openbox")
                                                : QStringLiteral("main-window-shown-again-bare"))
                     .isNull());
}

INSTANTIATE_TEST_SUITE_P(Desktops, MainWindowPlacementX11, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Openbox") : std::string("BareServer");
                         });

}  // namespace
}  // namespace qiv
