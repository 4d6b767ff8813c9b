// A page's box without the engine: how much of a page's text it shows, where
// it may wait (a shown view in a window that is neither minimised nor behind
// another of our windows in use), when it gives up waiting, and when a page's
// boxes count as a flood. In real windows under Xvfb.

#include "BrowserFeature/WebEngine/PageBoxFlood.h"
#include "BrowserFeature/WebEngine/PausedPageCover.h"
#include "BrowserFeature/WebEngine/WebPageDialog.h"
#include "DesignKit/Views/QivModalLayer.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qiv::test {
namespace {

// Texts a hostile page may hand a box. (A table of its own: the shared one of
// the other screens is not in this tree yet.)
struct HostileText {
    const char* name;
    QString text;
};

QString repeated(const QString& piece, int times) {
    QString text;
    text.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::vector<HostileText> hostileTexts() {
    const QString emoji = QStringLiteral("😀");
    const QString joined = emoji + QChar(0x200D);
    return {
        {"12,000 units of colour emoji", repeated(emoji, 6000)},
        {"a chain of 50,000 emoji joined into one character", repeated(joined, 50000) + emoji},
        {"100,000 CJK characters without a break", repeated(QStringLiteral("汉"), 100000)},
        {"bidi overrides", repeated(QString(QChar(0x202E)) + QStringLiteral("abc") + QChar(0x202D), 3000)},
        {"a 5,000-character name", repeated(QStringLiteral("名"), 5000)},
    };
}

// Code points outside the Basic Multilingual Plane: the emoji of these texts.
qsizetype astral(const QString& text) {
    return std::count_if(text.begin(), text.end(), [](QChar unit) { return unit.isHighSurrogate(); });
}

// What a box shows of a hostile text: at most the bound and its ellipsis, cut
// at the end of a character (never inside a surrogate pair, never after a
// joiner), with no more emoji than the bound allows, and all of a text that
// fits. The message's bounds, then the prompt field's.
TEST(WebPageDialogText, ShowsABoundedWholeCharacterPrefixOfAHostileText) {
    const struct {
        TextBound bound;
        qsizetype limit;
        qsizetype emojiLimit;
    } bounds[] = {
        {WebPageDialog::messageBound, WebPageDialog::maxShown, WebPageDialog::maxShownEmoji},
        {WebPageDialog::fieldBound, WebPageDialog::maxFieldShown, WebPageDialog::maxFieldEmoji},
    };
    for (const auto& [bound, limit, emojiLimit] : bounds) {
        for (const auto& hostile : hostileTexts()) {
            SCOPED_TRACE(std::string(hostile.name) + ", bound " + std::to_string(limit));
            const QString shown = WebPageDialog::shownText(hostile.text, bound);
            ASSERT_TRUE(shown.endsWith(QStringLiteral("…")));
            const QString kept = shown.chopped(1);
            EXPECT_LE(kept.size(), limit);
            EXPECT_LE(astral(kept), emojiLimit);
            EXPECT_TRUE(kept.size() > limit - 20 || astral(kept) == emojiLimit) << "the cut keeps nearly all it may";
            EXPECT_TRUE(hostile.text.startsWith(kept));
            EXPECT_FALSE(kept.back().isHighSurrogate());
            EXPECT_NE(kept.back(), QChar(0x200D));
        }
        const QString fits =
            repeated(QStringLiteral("😀"), int(std::min(emojiLimit, limit / 4))) + repeated(QStringLiteral("字"), 10);
        EXPECT_EQ(WebPageDialog::shownText(fits, bound), fits);
    }
    // A family with skin tones across the cut is kept whole or not at all.
    const QString family = repeated(QStringLiteral("a"), WebPageDialog::maxFieldShown - 3) +
                           QStringLiteral("👨🏽‍👩🏽‍👧🏽") + repeated(QStringLiteral("b"), 300);
    const QString kept = WebPageDialog::shownText(family, WebPageDialog::fieldBound).chopped(1);
    EXPECT_EQ(kept, family.left(WebPageDialog::maxFieldShown - 3));
    // A ninth emoji ends the field's text, even where it is short.
    const QString nine = repeated(QStringLiteral("❤️"), 9);
    EXPECT_EQ(WebPageDialog::shownText(nine, WebPageDialog::fieldBound),
              repeated(QStringLiteral("❤️"), 8) + QStringLiteral("…"));
}

// The box counts what the colour font draws, as every bound does: one-unit
// emoji and keycaps count, and a joined chain counts each of its parts.
TEST(WebPageDialogText, CountsTheColourGlyphsAsTheFontDrawsThem) {
    const QString chain = repeated(QStringLiteral("👍\u200D"), 4) + QStringLiteral("👍");  // five glyphs
    const struct {
        const char* name;
        QString text;
        QString shown;
    } rows[] = {
        {"nine one-unit watches", repeated(QStringLiteral("\u231A"), 9),
         repeated(QStringLiteral("\u231A"), 8) + QStringLiteral("…")},
        {"nine keycaps", repeated(QStringLiteral("1\u20E3"), 9),
         repeated(QStringLiteral("1\u20E3"), 8) + QStringLiteral("…")},
        {"eight keycaps fit", repeated(QStringLiteral("1\u20E3"), 8), repeated(QStringLiteral("1\u20E3"), 8)},
        {"a second chain of five", chain + chain, chain + QStringLiteral("…")},
        {"digits are letters", repeated(QStringLiteral("1"), 50), repeated(QStringLiteral("1"), 50)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WebPageDialog::shownText(row.text, WebPageDialog::fieldBound), row.shown);
    }
}

// Runs of boxes answered unseen, by their times in seconds: a flood is a run
// of five, each within a second of the one before; a box the user saw breaks
// a run, but not a flood; a new document ends it.
TEST(PageBoxFloodRule, AFloodIsARunOfQuickUnseenBoxes) {
    enum class Step { Unseen, Seen, NewDocument };
    struct Row {
        const char* name;
        std::vector<std::pair<Step, double>> steps;
        bool flood;
    };
    const auto unseen = [](std::initializer_list<double> times) {
        std::vector<std::pair<Step, double>> steps;
        for (const double time : times) steps.emplace_back(Step::Unseen, time);
        return steps;
    };
    auto withStep = [](std::vector<std::pair<Step, double>> steps, std::size_t at, Step step) {
        steps.insert(steps.begin() + std::ptrdiff_t(at), {step, 0});
        return steps;
    };
    const std::vector<Row> rows = {
        {"none", {}, false},
        {"four at once", unseen({0, 0, 0, 0}), false},
        {"five at once", unseen({0, 0, 0, 0, 0}), true},
        {"five a second apart", unseen({0, 1, 2, 3, 4}), true},
        {"five, one after a pause", unseen({0, 0.1, 0.2, 1.3, 1.4}), false},
        {"a pause, then five", unseen({0, 5, 5.1, 5.2, 5.3, 5.4}), true},
        {"one every two seconds", unseen({0, 2, 4, 6, 8, 10, 12}), false},
        {"a seen box in the run", withStep(unseen({0, 0, 0, 0, 0}), 3, Step::Seen), false},
        {"a seen box after the flood", withStep(unseen({0, 0, 0, 0, 0}), 5, Step::Seen), true},
        {"a new document after the flood", withStep(unseen({0, 0, 0, 0, 0}), 5, Step::NewDocument), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PageBoxFlood flood;
        for (const auto& [step, time] : row.steps) {
            if (step == Step::Unseen) EXPECT_EQ(flood.unseen(time), flood.isFlood());
            if (step == Step::Seen) flood.seen();
            if (step == Step::NewDocument) flood.reset();
        }
        EXPECT_EQ(flood.isFlood(), row.flood);
    }
}

// Gives the keyboard to the screen's root window, which is no window of ours.
void focusTheRootWindow() {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--maxdepth"),
                                             QStringLiteral("0"), QStringLiteral("--name"), QString()});
    ASSERT_TRUE(search.waitForFinished(patienceMs));
    const QString root = QString::fromLatin1(search.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(root.isEmpty());
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), root}),
        0);
}

// The user comes back to `window`: the X server gives it the keyboard.
void comeBackTo(QWidget& window) {
    EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                                            QString::number(window.winId())}),
              0);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, patienceMs));
}

// A window of ours with a view in it, as a tab's page is.
class BoxWindow {
public:
    BoxWindow() {
        window.resize(640, 480);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        view = new QWidget(&window);
        column->addWidget(view);
    }
    void showActive() {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, patienceMs));
    }

    QWidget window;
    QWidget* view;
};

class WebPageDialogPlace : public ::testing::Test {
protected:
    void TearDown() override {
        delete box;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A prompt over the first window's view, shown.
    void openBox() {
        box = new WebPageDialog(WebPageDialog::Kind::Prompt, QStringLiteral("来自 a.test 的输入请求"),
                                QStringLiteral("你的名字"), QStringLiteral("默认"), first.view);
        answers = std::make_unique<QSignalSpy>(box.data(), &WebPageDialog::answered);
        box->open();
    }
    // The box was answered once, as cancelled, without the user.
    void expectDismissed() {
        ASSERT_TRUE(test::waitOnEvents([&] { return answers->size() > 0; }, patienceMs));
        ASSERT_EQ(answers->size(), 1);
        EXPECT_EQ(answers->front().at(0).toBool(), false);
        EXPECT_EQ(answers->front().at(1).toString(), QString());
    }

    BoxWindow first;
    BoxWindow second;
    QPointer<WebPageDialog> box;
    std::unique_ptr<QSignalSpy> answers;
};

// Where a box may wait: over a shown view of the window in use, or of a
// window whose user is in another program; not over a hidden view, nor in a
// minimised or hidden window, nor behind another window of ours in use.
TEST_F(WebPageDialogPlace, ABoxMayWaitOnlyWhereTheUserCanAnswerIt) {
    EXPECT_FALSE(WebPageDialog::canWaitOver(nullptr));
    EXPECT_FALSE(WebPageDialog::canWaitOver(first.view)) << "a window not shown";
    first.showActive();
    EXPECT_TRUE(WebPageDialog::canWaitOver(first.view));
    first.view->hide();
    EXPECT_FALSE(WebPageDialog::canWaitOver(first.view)) << "a tab switched away";
    first.view->show();
    second.showActive();
    EXPECT_FALSE(WebPageDialog::canWaitOver(first.view)) << "behind another window of ours in use";
    first.showActive();
    EXPECT_TRUE(WebPageDialog::canWaitOver(first.view));
    first.window.showMinimized();
    EXPECT_FALSE(WebPageDialog::canWaitOver(first.view)) << "minimised";
    first.window.showNormal();
    first.window.hide();
    EXPECT_FALSE(WebPageDialog::canWaitOver(first.view)) << "hidden";
}

// A waiting box is answered as cancelled when its window is minimised.
TEST_F(WebPageDialogPlace, MinimisingTheWindowAnswersItsBox) {
    first.showActive();
    openBox();
    ASSERT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isAnswered());
    showAndGrab(first.window, QStringLiteral("page-box-before-minimising"));
    first.window.showMinimized();
    expectDismissed();
}

// A waiting box is answered as cancelled when another window of ours becomes
// the one in use, but not when the user goes to another program.
TEST_F(WebPageDialogPlace, AnotherOfOurWindowsInUseAnswersTheBox) {
    first.showActive();
    openBox();
    ASSERT_FALSE(box->isAnswered());
    // The keyboard goes to no window of ours, as when the user goes to
    // another program: the box waits for the user's return.
    focusTheRootWindow();
    ASSERT_TRUE(test::waitOnEvents([] { return QGuiApplication::focusWindow() == nullptr; }, patienceMs));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(box->isAnswered());
    EXPECT_EQ(answers->size(), 0);
    second.showActive();
    expectDismissed();
    EXPECT_TRUE(box->isAnswered());
}

// While the user is in another program, a box may wait only in the window of
// ours they left; one opened behind it is answered at once, and one waiting
// there is not answered when the user comes back to it.
TEST_F(WebPageDialogPlace, AwayFromUsOnlyTheWindowLastInUseHoldsABox) {
    // As every tab's engine page does when it is made.
    WebPageDialog::followWindowsInUse();
    first.showActive();
    second.showActive();
    focusTheRootWindow();
    ASSERT_TRUE(test::waitOnEvents([] { return QGuiApplication::focusWindow() == nullptr; }, patienceMs));
    EXPECT_TRUE(WebPageDialog::canWaitOver(second.view)) << "the window last in use";
    EXPECT_FALSE(WebPageDialog::canWaitOver(first.view)) << "a window behind the one last in use";
    openBox();
    expectDismissed();
    showAndGrab(first.window, QStringLiteral("page-box-away-behind-last-window"));

    delete box;
    comeBackTo(first.window);
    openBox();
    focusTheRootWindow();
    ASSERT_TRUE(test::waitOnEvents([] { return QGuiApplication::focusWindow() == nullptr; }, patienceMs));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(box->isAnswered()) << "the window last in use holds its box";
    showAndGrab(first.window, QStringLiteral("page-box-away-last-window"));
    comeBackTo(first.window);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(box->isAnswered()) << "the user is back where the box waits";
    EXPECT_EQ(answers->size(), 0);
}

// A prompt accepted untouched gives the page back its default whole, even
// where the field shows it cut; a typed answer is what was typed.
TEST_F(WebPageDialogPlace, AnUntouchedPromptAnswersItsWholeDefault) {
    struct Row {
        const char* name;
        QString fieldDefault;
        QString typed;  // none: untouched
        QString expected;
    };
    const QString longDefault = repeated(QStringLiteral("默"), int(WebPageDialog::maxFieldShown) + 50);
    const QString emojiDefault = repeated(QStringLiteral("😀"), int(WebPageDialog::maxFieldEmoji) + 4);
    const std::vector<Row> rows = {
        {"a short default", QStringLiteral("默认"), {}, QStringLiteral("默认")},
        {"a default longer than the field shows", longDefault, {}, longDefault},
        {"a default of more emoji than the field shows", emojiDefault, {}, emojiDefault},
        {"typed over a long default", longDefault, QStringLiteral("zhang"), QStringLiteral("zhang")},
    };
    first.showActive();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WebPageDialog prompt(WebPageDialog::Kind::Prompt, QStringLiteral("来自 a.test 的输入请求"),
                             QStringLiteral("你的名字"), row.fieldDefault, first.view);
        QSignalSpy answered(&prompt, &WebPageDialog::answered);
        prompt.open();
        ASSERT_TRUE(prompt.isVisible());
        ASSERT_FALSE(prompt.isAnswered());
        if (row.fieldDefault.size() > WebPageDialog::maxFieldShown || row.fieldDefault == emojiDefault) {
            EXPECT_TRUE(prompt.field()->text().endsWith(QStringLiteral("…"))) << "shown cut";
        }
        if (!row.typed.isEmpty()) QTest::keyClicks(prompt.field(), row.typed);
        QTest::mouseClick(prompt.acceptButton(), Qt::LeftButton);
        ASSERT_EQ(answered.size(), 1);
        EXPECT_TRUE(answered.front().at(0).toBool());
        EXPECT_EQ(answered.front().at(1).toString(), row.expected);
    }
}

// A page's box and a paused page's cover hold the user as a sheet does:
// whatever waits for no such layer on screen (a promotion) waits for them.
TEST_F(WebPageDialogPlace, ABoxOrAPausedPagesCoverCountsAsALayerOnScreen) {
    first.showActive();
    ASSERT_FALSE(QivModalLayer::anyShown());
    {
        WebPageDialog prompt(WebPageDialog::Kind::Confirm, QStringLiteral("来自 a.test 的确认"),
                             QStringLiteral("要继续吗？"), {}, first.view);
        prompt.open();
        ASSERT_TRUE(prompt.isVisible());
        EXPECT_TRUE(QivModalLayer::anyShown()) << "a box";
        prompt.dismiss();
    }
    EXPECT_FALSE(QivModalLayer::anyShown());
    {
        PausedPageCover cover(first.view);
        cover.show();
        EXPECT_TRUE(QivModalLayer::anyShown()) << "a paused page's cover";
        cover.hide();
        EXPECT_FALSE(QivModalLayer::anyShown()) << "a cover no longer shown";
    }
}

// A box opened where no one can answer it is answered at once.
TEST_F(WebPageDialogPlace, ABoxOpenedBehindAnotherWindowIsAnsweredAtOnce) {
    first.showActive();
    second.showActive();
    openBox();
    EXPECT_TRUE(box->isAnswered());
    expectDismissed();
}

// A prompt whose page wrote hostile texts shows a bounded part of each,
// inside its window; its field holds no more than its bound.
TEST_F(WebPageDialogPlace, APromptOfHostileTextsStaysBoundedInItsWindow) {
    first.showActive();
    int index = 0;
    for (const auto& hostile : hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        WebPageDialog prompt(WebPageDialog::Kind::Prompt, QStringLiteral("来自 a.test 的输入请求"), hostile.text,
                             hostile.text, first.view);
        prompt.open();
        ASSERT_TRUE(prompt.isVisible());
        ASSERT_NE(prompt.field(), nullptr);
        EXPECT_LE(prompt.field()->text().size(), WebPageDialog::maxFieldShown + 1);
        EXPECT_LE(astral(prompt.field()->text()), WebPageDialog::maxFieldEmoji);
        EXPECT_LE(prompt.messageLabel()->text().size(), WebPageDialog::maxShown + 1);
        EXPECT_LE(astral(prompt.messageLabel()->text()), WebPageDialog::maxShownEmoji);
        EXPECT_TRUE(first.view->rect().contains(prompt.card()->geometry()));
        if (++index <= 2) showAndGrab(first.window, QStringLiteral("page-box-hostile-prompt-%1").arg(index));
        prompt.dismiss();
    }
}

}  // namespace
}  // namespace qiv::test
