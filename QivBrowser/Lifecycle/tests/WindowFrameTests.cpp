#include "QivBrowser/Lifecycle/WindowFrame.h"

#include "DesignKit/Tokens/QivColors.h"
#include "QivBrowser/Lifecycle/MainWindowChrome.h"
#include "QivBrowser/Lifecycle/WindowControlButton.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// A second top-level window as a feature builds it (the incognito window):
// its own title and sizes, painted dark, counting the closes it is asked for.
class FrameTestWindow final : public QWidget {
public:
    FrameTestWindow() : QWidget(nullptr, Qt::Window) {
        setWindowTitle(QStringLiteral("无痕窗口"));
        setMinimumSize(720, 480);
        resize(1100, 760);
    }
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        event->accept();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QivColors::Background::page.color().darker(400));
    }
};

WindowControlButton* frameTestButton(const QWidget& window, WindowControlButton::Role role) {
    for (WindowControlButton* button : window.findChildren<WindowControlButton*>()) {
        if (button->role() == role) return button;
    }
    return nullptr;
}

QPointF frameTestCentre(const WindowControlButton& button) {
    return button.exactOrigin() + QPointF(button.width() / 2.0, button.height() / 2.0);
}

TEST(WindowFrameDress, AWindowGetsTheApplicationsFrameAndItsButtonsWork) {
    FrameTestWindow window;
    WindowFrame::dress(window);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::Window);
    EXPECT_EQ(window.findChildren<MainWindowChrome*>().size(), 1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
    QApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(1100, 760));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("无痕窗口"));

    struct Place {
        WindowControlButton::Role role;
        QPointF centre;
    };
    using Role = WindowControlButton::Role;
    for (const Place& place : {Place{Role::Close, {25, 21}}, Place{Role::Minimise, {45, 21}},
                               Place{Role::Maximise, {65, 21}}}) {
        const WindowControlButton* button = frameTestButton(window, place.role);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(frameTestCentre(*button), place.centre);
        EXPECT_TRUE(button->isVisible());
    }
    // The edges resize; the corner under the buttons stays theirs.
    EXPECT_EQ(window.childAt(QPoint(window.width() / 2, 1))->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(window.childAt(QPoint(window.width() - 2, window.height() / 2))->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(window.childAt(QPoint(25, 21)), frameTestButton(window, Role::Close));
    showAndGrab(window, QStringLiteral("lifecycle-window-frame-dressed"));

    // Growing the window keeps the strips on its edges.
    window.resize(1200, 800);
    QApplication::processEvents();
    EXPECT_EQ(window.childAt(QPoint(1199, 400))->cursor().shape(), Qt::SizeHorCursor);

    QTest::mouseClick(frameTestButton(window, Role::Maximise), Qt::LeftButton);
    EXPECT_TRUE(window.isMaximized());
    QTest::mouseClick(frameTestButton(window, Role::Maximise), Qt::LeftButton);
    EXPECT_FALSE(window.isMaximized());
    QTest::mouseClick(frameTestButton(window, Role::Close), Qt::LeftButton);
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(window.isVisible());
}

// A window of one fixed size (the login window): close and minimise at their
// places, no maximise button and no edge that resizes.
TEST(WindowFrameDress, AFixedSizeWindowHasNoMaximiseAndNoResizeStrips) {
    FrameTestWindow window;
    window.setFixedSize(900, 600);
    WindowFrame::dress(window, {.maximise = false, .resize = false});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    QApplication::processEvents();
    using Role = WindowControlButton::Role;
    ASSERT_NE(frameTestButton(window, Role::Close), nullptr);
    ASSERT_NE(frameTestButton(window, Role::Minimise), nullptr);
    EXPECT_EQ(frameTestButton(window, Role::Maximise), nullptr);
    EXPECT_EQ(frameTestCentre(*frameTestButton(window, Role::Minimise)), QPointF(45, 21));
    EXPECT_EQ(window.childAt(QPoint(window.width() / 2, 1)), nullptr);
    EXPECT_EQ(window.childAt(QPoint(window.width() - 2, window.height() / 2)), nullptr);
    QTest::mouseClick(frameTestButton(window, Role::Close), Qt::LeftButton);
    EXPECT_EQ(window.closes, 1);
}

}  // namespace
}  // namespace qiv
