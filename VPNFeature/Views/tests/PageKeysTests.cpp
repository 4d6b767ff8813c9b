#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Commands/ShellShortcut.h"
#include "VPNFeature/Views/Kit/PageKeys.h"
#include "TestSupport/Patience.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace qiv {
namespace {

QKeySequence pageKeysTestReloadKey() {
    return shortcut(ShellCommand::Reload)->keySequence();
}

// A window as the shell makes it: the menus' actions on the window, a
// field beside the page (the sidebar's) and the page with a field of its own.
struct PageKeysTestWindow {
    QWidget window;
    QLineEdit* beside = nullptr;
    QWidget* page = nullptr;
    QLineEdit* inPage = nullptr;
    PageKeys* keys = nullptr;
    int actionRuns = 0;
    int otherActionRuns = 0;
    int pageRuns = 0;

    PageKeysTestWindow() {
        auto* row = new QHBoxLayout(&window);
        beside = new QLineEdit(&window);
        row->addWidget(beside);
        page = new QWidget(&window);
        auto* column = new QVBoxLayout(page);
        inPage = new QLineEdit(page);
        column->addWidget(inPage);
        row->addWidget(page);
        addAction(pageKeysTestReloadKey(), actionRuns);
        // A key the page does not claim.
        addAction(shortcut(ShellCommand::NewTab)->keySequence(), otherActionRuns);
        keys = new PageKeys(*page);
        keys->add(pageKeysTestReloadKey(), [this] { ++pageRuns; });
        window.resize(420, 80);
    }

    void addAction(const QKeySequence& key, int& runs) {
        auto* action = new QAction(&window);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, &window, [&runs] { ++runs; });
        window.addAction(action);
    }

    bool showActive() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, qiv::test::patienceMs);
    }
};

// Presses `key` where the keyboard is, as the window system delivers it.
void pageKeysTestPress(QWidget& focused, const QKeySequence& key) {
    focused.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&focused, key[0].key(), key[0].keyboardModifiers());
}

TEST(PageKeysTest, ThePagesKeyWinsOverTheWindowsActionWhileThePageIsShown) {
    PageKeysTestWindow shown;
    ASSERT_TRUE(shown.showActive());
    ASSERT_TRUE(shown.keys->isClaiming());
    struct Case {
        const char* where;
        QWidget* focused;
    } cases[] = {
        {"in the page", shown.inPage},
        {"beside the page", shown.beside},
        {"the window itself", &shown.window},
    };
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        pageKeysTestPress(*c.focused, pageKeysTestReloadKey());
        EXPECT_EQ(shown.pageRuns, ++runs);
        EXPECT_EQ(shown.actionRuns, 0);
    }
    EXPECT_TRUE(shown.inPage->text().isEmpty());
    EXPECT_TRUE(shown.beside->text().isEmpty());

    // Other keys still reach the window's actions.
    pageKeysTestPress(*shown.inPage, shortcut(ShellCommand::NewTab)->keySequence());
    EXPECT_EQ(shown.otherActionRuns, 1);
    EXPECT_EQ(shown.pageRuns, runs);
}

TEST(PageKeysTest, AHiddenPageLeavesTheKeyToTheWindow) {
    PageKeysTestWindow shown;
    ASSERT_TRUE(shown.showActive());
    shown.page->hide();
    EXPECT_FALSE(shown.keys->isClaiming());
    pageKeysTestPress(*shown.beside, pageKeysTestReloadKey());
    EXPECT_EQ(shown.actionRuns, 1);
    EXPECT_EQ(shown.pageRuns, 0);

    shown.page->show();
    EXPECT_TRUE(shown.keys->isClaiming());
    pageKeysTestPress(*shown.beside, pageKeysTestReloadKey());
    EXPECT_EQ(shown.actionRuns, 1);
    EXPECT_EQ(shown.pageRuns, 1);

    // The window hidden hides the page with it.
    shown.window.hide();
    EXPECT_FALSE(shown.keys->isClaiming());
}

TEST(PageKeysTest, AnotherWindowKeepsItsOwnKeys) {
    PageKeysTestWindow withPage;
    ASSERT_TRUE(withPage.showActive());
    QWidget other;
    auto* field = new QLineEdit(&other);
    int otherRuns = 0;
    auto* action = new QAction(&other);
    action->setShortcut(pageKeysTestReloadKey());
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, &other, [&otherRuns] { ++otherRuns; });
    other.addAction(action);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, qiv::test::patienceMs));
    pageKeysTestPress(*field, pageKeysTestReloadKey());
    EXPECT_EQ(otherRuns, 1);
    EXPECT_EQ(withPage.pageRuns, 0);
}

}  // namespace
}  // namespace qiv
