#include "QivBrowser/Lifecycle/MainWindowChrome.h"

#include "DesignKit/Tokens/QivColors.h"
#include "QivBrowser/Lifecycle/MainWindow.h"
#include "QivBrowser/Lifecycle/WindowControlButton.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/Patience.h"

#include <QtCore/QProcess>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <array>

namespace qiv {
namespace {

struct SnapCase {
    qreal value;
    qreal scale;
    qreal snapped;
};

class ChromeSnapTest : public ::testing::TestWithParam<SnapCase> {};

TEST_P(ChromeSnapTest, SnapsToTheDevicePixelGrid) {
    const SnapCase& c = GetParam();
    EXPECT_DOUBLE_EQ(MainWindowChrome::snap(c.value, c.scale), c.snapped);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChromeSnapTest,
                         ::testing::Values(SnapCase{18.3, 2, 18.5}, SnapCase{18.3, 1, 18}, SnapCase{17.5, 1, 18},
                                           SnapCase{17.5, 2, 17.5}, SnapCase{-0.5, 1, -1}, SnapCase{18.3, 0.5, 18},
                                           SnapCase{18.3, 0, 18}, SnapCase{18.2, 3, 18.0 + 1.0 / 3.0}));

// Paints the page colour, so a screenshot shows the buttons as they sit on the shell.
class PageStandIn final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QivColors::Background::page.color());
    }
};

class MainWindowChromeTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setContent(new PageStandIn);
        chrome.attach(&window);
    }

    void showWindow() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
        QApplication::processEvents();
    }

    std::array<WindowControlButton*, 3> buttons() const {
        return {window.closeButton(), window.minimiseButton(), window.maximiseButton()};
    }
    static QPointF centre(const WindowControlButton* button) {
        return button->exactOrigin() + QPointF(button->width() / 2.0, button->height() / 2.0);
    }
    void scatter() {
        for (WindowControlButton* button : buttons()) button->setExactOrigin(QPointF(300, 300));
    }
    // Centres as placed at `scale`: the wanted centres moved by the snap of the origin.
    void expectPlacedAt(qreal scale) {
        for (std::size_t i = 0; i < 3; ++i) {
            const QSizeF size = buttons()[i]->size();
            const QPointF wanted = MainWindowChrome::wantedOrigin(MainWindowChrome::centreX[i], size);
            const QPointF snapped(MainWindowChrome::snap(wanted.x(), scale), MainWindowChrome::snap(wanted.y(), scale));
            EXPECT_EQ(buttons()[i]->exactOrigin(), snapped) << i;
        }
    }

    MainWindow window;
    MainWindowChrome chrome;
};

TEST_F(MainWindowChromeTest, TheWindowIsTheMainWindowOfTheRightTitleAndSize) {
    showWindow();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Qiv浏览器"));
    EXPECT_EQ(window.size(), QSize(1280, 800));
    EXPECT_EQ(window.minimumSize(), QSize(900, 600));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.content()->geometry(), window.rect());
    EXPECT_TRUE(chrome.isMainWindowVisible());
    window.resize(400, 300);
    EXPECT_EQ(window.size(), QSize(900, 600));
}

TEST_F(MainWindowChromeTest, AtRatioOneTheCentresSitAt24_5_44_5_64_5Snapped21BelowTheTop) {
    showWindow();
    ASSERT_EQ(window.devicePixelRatioF(), 1.0);
    expectPlacedAt(1);
    // 14-point buttons: the origin 17.5 rounds away from zero to 18 on a whole-pixel grid.
    EXPECT_EQ(centre(window.closeButton()), QPointF(25, 21));
    EXPECT_EQ(centre(window.minimiseButton()), QPointF(45, 21));
    EXPECT_EQ(centre(window.maximiseButton()), QPointF(65, 21));
    // Active, so the dots show their colours rather than the inactive grey.
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
    showAndGrab(window, QStringLiteral("lifecycle-main-window-chrome"));
}

// The dots follow the window's activation on the screen: grey while another
// window has the keyboard, their colours again once this one has it back.
TEST_F(MainWindowChromeTest, TheDotsFollowTheWindowsActivationOnTheScreen) {
    showWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
    const auto dotOnScreen = [&] {
        WindowControlButton& close = *window.closeButton();
        const QPoint at = close.mapToGlobal(close.rect().center());
        return window.screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    const QColor red = QivColors::Status::danger.color();
    const QColor grey = QivColors::Border::strong.color();
    EXPECT_TRUE(test::spinUntil([&] { return colorsClose(dotOnScreen(), red, 24); })) << dotOnScreen().name().toStdString();

    QWidget other;
    other.setGeometry(window.geometry().right() + 20, 0, 200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, qiv::test::patienceMs));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, qiv::test::patienceMs));
    EXPECT_TRUE(test::spinUntil([&] { return colorsClose(dotOnScreen(), grey, 24); })) << dotOnScreen().name().toStdString();

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
    EXPECT_TRUE(test::spinUntil([&] { return colorsClose(dotOnScreen(), red, 24); })) << dotOnScreen().name().toStdString();
}

TEST_F(MainWindowChromeTest, AtRatioTwoTheCentresKeepTheHalfPoint) {
    showWindow();
    chrome.placeWindowButtons(2);
    expectPlacedAt(2);
    EXPECT_EQ(centre(window.closeButton()), QPointF(24.5, 21));
    EXPECT_EQ(centre(window.minimiseButton()), QPointF(44.5, 21));
    EXPECT_EQ(centre(window.maximiseButton()), QPointF(64.5, 21));
}

TEST_F(MainWindowChromeTest, AResizeAndAnActivationChangePlaceTheButtonsAgain) {
    showWindow();
    scatter();
    window.resize(1000, 700);
    QApplication::processEvents();
    expectPlacedAt(1);
    scatter();
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(&window, &activation);
    expectPlacedAt(1);
}

TEST_F(MainWindowChromeTest, InFullScreenTheButtonsStayAndLeavingItPlacesThemAgain) {
    // Hidden, and resized by events as the window system does: with no window
    // manager the X server would take full screen back at once, and resize()
    // itself leaves full screen.
    window.setWindowState(Qt::WindowFullScreen);
    ASSERT_TRUE(window.isFullScreen());
    scatter();
    QResizeEvent resize(QSize(1920, 1440), window.size());
    QApplication::sendEvent(&window, &resize);
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(&window, &activation);
    ASSERT_TRUE(window.isFullScreen());
    EXPECT_EQ(window.closeButton()->exactOrigin(), QPointF(300, 300));
    window.setWindowState(Qt::WindowNoState);
    expectPlacedAt(1);
}

TEST_F(MainWindowChromeTest, AWindowWithoutAMaximiseButtonStillGetsTheOthersPlaced) {
    showWindow();
    delete window.maximiseButton();
    window.closeButton()->setExactOrigin(QPointF(300, 300));
    window.minimiseButton()->setExactOrigin(QPointF(300, 300));
    chrome.placeWindowButtons(1);
    EXPECT_EQ(centre(window.closeButton()), QPointF(25, 21));
    EXPECT_EQ(centre(window.minimiseButton()), QPointF(45, 21));
}

TEST_F(MainWindowChromeTest, AnotherWindowTakesOverAndTheFirstIsNoLongerTouched) {
    showWindow();
    chrome.attach(&window);  // the same window again changes nothing
    MainWindow second;
    chrome.attach(&second);
    EXPECT_EQ(chrome.window(), &second);
    scatter();
    window.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(window.closeButton()->exactOrigin(), QPointF(300, 300));
}

TEST_F(MainWindowChromeTest, TheButtonsMinimiseMaximiseAndAskToClose) {
    showWindow();
    int closeRequests = 0;
    QObject::connect(&window, &MainWindow::closeRequested, [&] { ++closeRequests; });
    QTest::mouseClick(window.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(window.maximiseButton(), Qt::LeftButton);
    EXPECT_TRUE(window.isMaximized());
    QTest::mouseClick(window.maximiseButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isMaximized());
}

TEST_F(MainWindowChromeTest, TheEdgesAndCornersResizeAndTheMiddleDoesNot) {
    showWindow();
    struct Probe {
        QPoint at;
        Qt::CursorShape cursor;
    };
    const int w = window.width();
    const int h = window.height();
    for (const Probe& probe : {Probe{{w / 2, 1}, Qt::SizeVerCursor}, Probe{{w / 2, h - 2}, Qt::SizeVerCursor},
                               Probe{{1, h / 2}, Qt::SizeHorCursor}, Probe{{w - 2, h / 2}, Qt::SizeHorCursor},
                               Probe{{2, 2}, Qt::SizeFDiagCursor}, Probe{{w - 3, h - 3}, Qt::SizeFDiagCursor},
                               Probe{{w - 3, 2}, Qt::SizeBDiagCursor}, Probe{{2, h - 3}, Qt::SizeBDiagCursor}}) {
        QWidget* under = window.childAt(probe.at);
        ASSERT_NE(under, nullptr);
        EXPECT_EQ(under->cursor().shape(), probe.cursor) << probe.at.x() << "," << probe.at.y();
    }
    EXPECT_EQ(window.childAt(QPoint(w / 2, h / 2)), window.content());
}

// Run by AtRatioTwoInARealWindow in a process of its own with QT_SCALE_FACTOR=2.
TEST(MainWindowChromeScaled, PlacesOnTheHalfPointAtTheWindowsOwnRatio) {
    if (qEnvironmentVariable("QIV_CHROME_SCALED") != QStringLiteral("1")) {
        GTEST_SKIP() << "runs inside MainWindowChromeTest.AtRatioTwoInARealWindow";
    }
    MainWindow window;
    MainWindowChrome chrome;
    chrome.attach(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    QApplication::processEvents();
    ASSERT_EQ(window.devicePixelRatioF(), 2.0);
    const auto* close = window.closeButton();
    EXPECT_EQ(close->exactOrigin() + QPointF(close->width() / 2.0, close->height() / 2.0), QPointF(24.5, 21));
    showAndGrab(window, QStringLiteral("lifecycle-main-window-chrome-ratio-2"));
}

TEST_F(MainWindowChromeTest, AtRatioTwoInARealWindow) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QStringLiteral("QIV_CHROME_SCALED"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MainWindowChromeScaled.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED"))) << output.toStdString();
}

}  // namespace
}  // namespace qiv
