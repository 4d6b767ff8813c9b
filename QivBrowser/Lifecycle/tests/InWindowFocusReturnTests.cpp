#include "QivBrowser/Lifecycle/InWindowFocusReturn.h"

#include "DesignKit/Views/QivModalCard.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

// A window like the main one: a search field first in the focus chain (the
// title bar's), then a page with a button and a field; a card over the page
// when a case shows one. Real key presses say where the keyboard went.
struct FocusWindow {
    QWidget window;
    QLineEdit* search = nullptr;
    QWidget* page = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* pageField = nullptr;

    FocusWindow() {
        window.resize(900, 600);
        auto* column = new QVBoxLayout(&window);
        search = new QLineEdit(&window);
        search->setObjectName(QStringLiteral("search"));
        column->addWidget(search);
        page = new QWidget(&window);
        auto* inside = new QVBoxLayout(page);
        button = new QPushButton(QStringLiteral("检查更新"), page);
        pageField = new QLineEdit(page);
        inside->addWidget(button);
        inside->addWidget(pageField);
        inside->addStretch(1);
        column->addWidget(page, 1);
    }
};

TEST(InWindowFocusReturn, AGoneSheetOrPageHandsTheKeyboardBackNeverToTheNextField) {
    InWindowFocusReturn focusReturn;
    struct Case {
        const char* name;
        // Sets the scene and returns what then goes away.
        std::function<void(FocusWindow&)> act;
        // Where the keyboard should be afterwards; null: the window itself.
        std::function<QWidget*(FocusWindow&)> expected;
    };
    const Case cases[] = {
        {"a card closes: back to the button that opened it",
         [](FocusWindow& w) {
             w.button->setFocus();
             auto* field = new QLineEdit;
             auto* card = new QivModalCard(360, {}, {}, field, w.page);
             card->show();
             field->setFocus();
             QTest::keyClicks(field, QStringLiteral("abc"));
             card->hide();
             card->deleteLater();
         },
         [](FocusWindow& w) -> QWidget* { return w.button; }},
        {"a card closes after its opener went: the window",
         [](FocusWindow& w) {
             w.button->setFocus();
             auto* field = new QLineEdit;
             auto* card = new QivModalCard(360, {}, {}, field, &w.window);
             card->show();
             field->setFocus();
             w.page->hide();
             card->hide();
             card->deleteLater();
         },
         [](FocusWindow&) -> QWidget* { return nullptr; }},
        {"a page holding the keyboard goes: the window, not the search field",
         [](FocusWindow& w) {
             w.pageField->setFocus();
             w.page->hide();
         },
         [](FocusWindow&) -> QWidget* { return nullptr; }},
        {"a page without the keyboard goes: nothing moves",
         [](FocusWindow& w) {
             w.search->setFocus();
             w.page->hide();
         },
         [](FocusWindow& w) -> QWidget* { return w.search; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusWindow w;
        w.window.show();
        w.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window, test::patienceMs));
        c.act(w);
        QCoreApplication::processEvents();
        QWidget* expected = c.expected(w);
        EXPECT_EQ(QApplication::focusWidget(), expected ? expected : &w.window);
        // The next key goes where the keyboard is: never into the search field unless it had it.
        QTest::keyClick(w.window.windowHandle(), Qt::Key_X);
        EXPECT_EQ(w.search->text().isEmpty(), expected != w.search);
        EXPECT_TRUE(w.pageField->text().isEmpty());
    }
}

}  // namespace
}  // namespace qiv
