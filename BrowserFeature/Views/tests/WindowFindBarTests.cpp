#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/Window/BrowserFindBar.h"
#include "BrowserFeature/Views/tests/BrowserWindowFixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace qiv::test {
namespace {

// Counts the key presses that reach it.
class KeyCounter : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) ++escapes;
    }
};

class BrowserFindBarTest : public BrowserWindowFixture {
public:
    void build(BrowserScope scope = BrowserScope::Normal) {
        session = scope == BrowserScope::Normal ? normal({web("T1", "https://a.test/")}, "T1")
                                                : incognito({"https://a.test/"});
        host = std::make_unique<KeyCounter>();
        host->resize(900, 40);
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        bar = new BrowserFindBar(session->documentCommands(), BrowserPalette::forScope(scope), host.get());
        column->addWidget(bar);
        column->addStretch(1);
    }
    ScriptedBrowserWebPage& page() { return *factory.page(session->activeTab()->id()); }
    std::vector<std::string> finds() {
        std::vector<std::string> result;
        for (const auto& call : factory.log->callsOf(session->activeTab()->id()))
            if (call.starts_with("find") || call == "clearFind") result.push_back(call);
        return result;
    }
    void open() {
        session->documentCommands().showFind();
        settle();
    }

    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<KeyCounter> host;
    BrowserFindBar* bar = nullptr;
};

TEST_F(BrowserFindBarTest, OpeningPutsTheCaretInTheFieldEachTime) {
    build();
    showActive(*host);
    host->setFocus();
    open();
    EXPECT_TRUE(bar->field()->hasFocus());
    host->setFocus();
    session->documentCommands().closeFind();
    open();
    EXPECT_TRUE(bar->field()->hasFocus()) << "opened again later";
    EXPECT_EQ(bar->field()->placeholder(), "在页面中查找");
    EXPECT_EQ(bar->height(), 40);
}

TEST_F(BrowserFindBarTest, ABarMadeForTheOpeningRequestTakesTheCaret) {
    session = normal({web("T1", "https://a.test/")}, "T1");
    session->documentCommands().showFind();
    host = std::make_unique<KeyCounter>();
    host->resize(900, 40);
    showActive(*host);
    host->setFocus();
    // As the window builds the bar: once the session shows the find state.
    bar = new BrowserFindBar(session->documentCommands(), BrowserPalette::light(), host.get());
    bar->show();
    settle();
    EXPECT_TRUE(bar->field()->hasFocus());
}

TEST_F(BrowserFindBarTest, TypingSearchesForwardAMissShowsNotFoundAndEmptyingClears) {
    build();
    showActive(*host);
    open();
    EXPECT_FALSE(bar->previousButton()->isEnabled());
    EXPECT_FALSE(bar->nextButton()->isEnabled());
    page().findAnswer = false;
    QTest::keyClicks(bar->field(), "ab");
    settle();
    EXPECT_EQ(finds(), (std::vector<std::string>{"find a", "find ab"}));
    EXPECT_EQ(session->state().find.query, "ab");
    EXPECT_TRUE(bar->notFoundLabel()->isVisibleTo(bar));
    EXPECT_EQ(bar->notFoundLabel()->text(), "未找到");
    EXPECT_TRUE(bar->nextButton()->isEnabled());
    EXPECT_FALSE(showAndGrab(*host, QStringLiteral("browser-find-bar-not-found")).isNull());

    page().findAnswer = true;
    QTest::keyClick(bar->field(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(finds().back(), "find a");
    EXPECT_FALSE(bar->notFoundLabel()->isVisibleTo(bar)) << "a later match hides it";
    page().findAnswer = false;
    QTest::keyClick(bar->field(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(bar->notFoundLabel()->isVisibleTo(bar));
    QTest::keyClick(bar->field(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(finds().back(), "clearFind");
    EXPECT_FALSE(bar->notFoundLabel()->isVisibleTo(bar)) << "an empty query clears the result";
    EXPECT_FALSE(bar->nextButton()->isEnabled());
}

TEST_F(BrowserFindBarTest, ReturnAndNextGoForwardShiftReturnAndPreviousGoBack) {
    build();
    showActive(*host);
    open();
    QTest::keyClicks(bar->field(), "x");
    settle();
    factory.log->calls.clear();
    QTest::keyClick(bar->field(), Qt::Key_Return);
    QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    QTest::mouseClick(bar->previousButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(finds(), (std::vector<std::string>{"find x", "find x backwards", "find x", "find x backwards"}));
    EXPECT_EQ(bar->previousButton()->toolTip(), "查找上一个（Shift+Ctrl+G）");
    EXPECT_EQ(bar->nextButton()->toolTip(), "查找下一个（Ctrl+G）");
}

TEST_F(BrowserFindBarTest, EscapeAndDoneCloseTheBarAndAskForThePage) {
    for (const bool byEscape : {true, false}) {
        build();
        showActive(*host);
        open();
        QTest::keyClicks(bar->field(), "x");
        settle();
        const int serial = session->state().focusRequest.serial;
        if (byEscape)
            QTest::keyClick(bar->field(), Qt::Key_Escape);
        else
            QTest::mouseClick(bar->doneButton(), Qt::LeftButton);
        settle();
        EXPECT_FALSE(session->state().find.isVisible) << byEscape;
        EXPECT_TRUE(session->state().find.query.isEmpty()) << byEscape;
        EXPECT_EQ(finds().back(), "clearFind") << byEscape;
        EXPECT_EQ(session->state().focusRequest, (BrowserFocusRequest{BrowserFocusRequest::Target::None, serial + 1}))
            << byEscape;
        EXPECT_EQ(host->escapes, 0) << "the field used the key";
    }
}

TEST_F(BrowserFindBarTest, ArrowsTabAndForwardDeleteKeepTheFieldsOwnHandling) {
    build();
    showActive(*host);
    open();
    QTest::keyClicks(bar->field(), "abc");
    QTest::keyClick(bar->field(), Qt::Key_Up);
    EXPECT_EQ(bar->field()->cursorPosition(), 3);
    QTest::keyClick(bar->field(), Qt::Key_Home);
    QTest::keyClick(bar->field(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(session->state().find.query, "bc");
}

TEST_F(BrowserFindBarTest, IncognitoBarTakesTheDarkColours) {
    build(BrowserScope::Incognito);
    open();
    const QImage image = showAndGrab(*host, QStringLiteral("browser-find-bar-incognito"));
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(colorsClose(pixel(*bar, QPointF(bar->width() / 2.0, 4)),
                            BrowserPalette::incognito().toolbarBackground.color(), 2));
}

}  // namespace
}  // namespace qiv::test
