#include "ShellFeature/Views/Frame/MainShellView.h"

#include "ShellFeature/Modal/ShellModalStateChannel.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/ShellContentView.h"
#include "ShellFeature/Views/Frame/ShellModalScope.h"
#include "ShellFeature/Views/TitleBar/TitleBarView.h"
#include "TestSupport/Eventually.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// A page with a button and a field, counting clicks.
struct Page {
    QPointer<QPushButton> button;
    QPointer<QLineEdit> field;
    int clicks = 0;

    QWidget* build() {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        button = new QPushButton(QStringLiteral("页面按钮"));
        field = new QLineEdit;
        layout->addWidget(button);
        layout->addWidget(field);
        layout->addStretch();
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        return page;
    }
};

class MainShellViewTest : public ::testing::Test {
protected:
    void show(int width) {
        view.resize(width, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qiv::test::patienceMs));
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view, qiv::test::patienceMs));
    }

    // A connection-class layer: a 300 × 200 panel with a button.
    void showLayer() {
        state.modalHost().registerSource({QStringLiteral("vpn"), &channel,
                                          [this] {
                                              auto* layer = new QWidget;
                                              layer->setFixedSize(300, 200);
                                              layer->setAutoFillBackground(true);
                                              auto* ok = new QPushButton(QStringLiteral("好"), layer);
                                              QObject::connect(ok, &QPushButton::clicked, [this] { ++layerClicks; });
                                              return layer;
                                          },
                                          [this] { channel.send(std::nullopt); }});
        channel.send(ShellModalClass::Connection);
    }

    static QPoint centreIn(const QWidget* widget, const QWidget* top) {
        return widget->mapTo(top, widget->rect().center());
    }

    Page page;
    int layerClicks = 0;
    InMemorySidebarPreferenceStore store;
    ShellState state{store, ShellAccountSummary::placeholder(), SidebarDestination::VPN, 1280};
    ShellModalStateChannel channel;
    MainShellView view{state, QStringLiteral("1.0.0"),
                       [this](SidebarDestination, std::optional<DesignFrame>) { return page.build(); }};
};

TEST_F(MainShellViewTest, TheWindowWidthDecidesTheSidebarAndTheColumnTakesTheRest) {
    struct Case {
        int width;
        bool collapsed;
        int sidebar;
        const char* screenshot;
    } cases[] = {{1300, false, 232, "main-shell-expanded"}, {1050, true, 76, "main-shell-collapsed"}};
    show(1300);
    for (const Case& c : cases) {
        view.resize(c.width, 700);
        QApplication::processEvents();
        EXPECT_EQ(state.state().windowWidth, c.width);
        EXPECT_EQ(state.isSidebarCollapsed(), c.collapsed);
        EXPECT_EQ(view.sidebar()->geometry(), QRect(0, 0, c.sidebar, 700)) << c.width;
        EXPECT_EQ(view.divider()->geometry(), QRect(c.sidebar, 0, 1, 700));
        EXPECT_EQ(view.column()->geometry(), QRect(c.sidebar + 1, 0, c.width - c.sidebar - 1, 700));
        EXPECT_EQ(view.titleBar()->geometry(), QRect(0, 0, c.width - c.sidebar - 1, 42));
        EXPECT_EQ(view.content()->geometry(), QRect(0, 42, c.width - c.sidebar - 1, 700 - 42));
        EXPECT_FALSE(showAndGrab(view, QString::fromLatin1(c.screenshot)).isNull());
    }
}

TEST_F(MainShellViewTest, TheHostLearnsItsWindowOnlyOnceShown) {
    EXPECT_EQ(state.modalHost().window(), nullptr);
    EXPECT_FALSE(state.modalHost().hasVisibleWindow());
    show(1280);
    EXPECT_TRUE(state.modalHost().hasVisibleWindow());
}

TEST_F(MainShellViewTest, ALayerCoversTheWholeWindowAndTakesEveryClickAndKey) {
    show(1280);
    QTest::mouseClick(page.button, Qt::LeftButton);
    ASSERT_EQ(page.clicks, 1);

    showLayer();
    ShellModalScope* scope = view.modalScope();
    ASSERT_NE(scope->layer(), nullptr);
    // Faded in: the fade's effect goes once it ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scope->pane() && !scope->pane()->graphicsEffect(); }, test::patienceMs));
    EXPECT_EQ(scope->pane()->geometry(), view.rect());
    EXPECT_EQ(centreIn(scope->layer(), &view), view.rect().center());

    // Clicks where the page's button and the sidebar lie land on the pane.
    const QPoint onButton = centreIn(page.button, &view);
    EXPECT_EQ(view.childAt(onButton), scope->pane());
    EXPECT_EQ(view.childAt(QPoint(100, 300)), scope->pane());
    QTest::mouseClick(&view, Qt::LeftButton, {}, onButton);
    QTest::mouseClick(page.button, Qt::LeftButton);  // even sent to the button itself
    QTest::keyClick(page.field, Qt::Key_A);
    EXPECT_EQ(page.clicks, 1);
    EXPECT_TRUE(page.field->text().isEmpty());
    EXPECT_FALSE(page.button->isEnabled());
    // Nor does a click sent to a sidebar row select its destination.
    const QList<QAbstractButton*> rows = view.sidebar()->findChildren<QAbstractButton*>();
    ASSERT_FALSE(rows.isEmpty());
    for (QAbstractButton* row : rows) QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(state.state().selection, SidebarDestination::VPN);
    EXPECT_EQ(state.currentFrame(), DesignFrame::M01);
    QTest::mouseClick(scope->layer()->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(layerClicks, 1);
    EXPECT_FALSE(showAndGrab(view, QStringLiteral("main-shell-layer")).isNull());

    channel.send(std::nullopt);
    EXPECT_EQ(scope->pane(), nullptr);
    QTest::mouseClick(page.button, Qt::LeftButton);
    EXPECT_EQ(page.clicks, 2);
}

TEST_F(MainShellViewTest, TheFieldBeingEditedGetsItsFocusBackAfterTheLastLayer) {
    show(1280);
    page.field->setFocus();
    ASSERT_TRUE(page.field->hasFocus());
    showLayer();
    EXPECT_FALSE(page.field->hasFocus());
    channel.send(std::nullopt);
    EXPECT_FALSE(page.field->hasFocus());  // one turn later
    QIV_ASSERT_EVENTUALLY(page.field->hasFocus(), 1000);
    EXPECT_TRUE(page.field->hasFocus());
}

TEST_F(MainShellViewTest, AccessibilitySeesOnlyTheLayerWhileOneIsShown) {
    show(1280);
    QAccessibleInterface* scope = QAccessible::queryAccessibleInterface(view.modalScope());
    ASSERT_NE(scope, nullptr);
    auto objects = [&] {
        QList<QObject*> result;
        for (int i = 0; i < scope->childCount(); ++i) result << scope->child(i)->object();
        return result;
    };
    EXPECT_EQ(objects(), QList<QObject*>{view.modalScope()->content()});
    showLayer();
    EXPECT_EQ(objects(), QList<QObject*>{view.modalScope()->pane()});
    channel.send(std::nullopt);
    EXPECT_EQ(objects(), QList<QObject*>{view.modalScope()->content()});
}

}  // namespace
}  // namespace qiv

namespace qiv {
namespace {

TEST_F(MainShellViewTest, ALayerMayCloseItselfFromItsOwnButton) {
    show(1280);
    state.modalHost().registerSource({QStringLiteral("self"),
                                      &channel,
                                      [this] {
                                          auto* close = new QPushButton(QStringLiteral("关闭"));
                                          QObject::connect(close, &QPushButton::clicked,
                                                           [this] { channel.send(std::nullopt); });
                                          return close;
                                      },
                                      {}});
    channel.send(ShellModalClass::Connection);
    auto* close = qobject_cast<QPushButton*>(view.modalScope()->layer());
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(view.modalScope()->pane(), nullptr);
    QIV_ASSERT_EVENTUALLY(view.modalScope()->layer() == nullptr, 5000);
}

}  // namespace
}  // namespace qiv
