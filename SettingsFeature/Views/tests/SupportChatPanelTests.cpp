#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DomainKit/Browser/BrowserAssistUseCase.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"
#include "SettingsFeature/Support/SupportChatModel.h"
#include "SettingsFeature/Views/Kit/PlaceholderTextField.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Support/SupportChatPanel.h"
#include "SettingsFeature/tests/ConsentCenterFakes.h"
#include "SettingsFeature/tests/ScriptedOperations.h"
#include "SettingsFeature/tests/SupportChatFakes.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QAnimationDriver>
#include <QtCore/QPropertyAnimation>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using ChatMessage = SupportChatModel::Message;

void supportChatPanelTestSettle() {
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::vector<OperationsContent> supportChatPanelTestSuggestions(int count) {
    std::vector<OperationsContent> items;
    for (int i = 1; i <= count; ++i) {
        items.push_back(OperationsContent{.id = "f" + std::to_string(i),
                                          .title = "连接失败怎么办 " + std::to_string(i),
                                          .body = "请先切换线路，再检查网络。第 " + std::to_string(i) + " 条回答。"});
    }
    return items;
}

// Real key events carrying the text (keyClicks takes ASCII only).
void supportChatPanelTestType(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

class SupportChatPanelTest : public ::testing::Test {
protected:
    SupportChatPanelTest()
        : center(consents.store, consents.report(), consents.source(), consents.reportForAccount()),
          chat(services(), center, clock) {}
    ~SupportChatPanelTest() override {
        panel.reset();
        // No request may stay suspended when the model goes.
        for (auto& call : assist.calls) call->reply.resolve("late");
        clock.advance(std::chrono::minutes(1));
        EXPECT_TRUE(test::spinUntil([&] {
            return std::all_of(assist.calls.begin(), assist.calls.end(), [](const auto& call) { return call->ended; });
        }));
        if (center.pendingRequest()) center.answer(false);
        supportChatPanelTestSettle();
    }

    SettingsServices services() {
        SettingsServices s = world.services();
        s.accountID = consents.source();
        s.assist = std::make_shared<const BrowserAssistUseCase>(assist, consents.store);
        return s;
    }
    void grant() {
        consents.store.perAccount["a"] = {DataSharingConsent::AI};
        test::runTask(center.load());
    }

    void open(std::vector<OperationsContent> suggestions, QSize size = QSize(380, 560)) {
        panel = std::make_unique<SupportChatPanel>(chat, std::move(suggestions));
        panel->resize(size);
        panel->show();
        settle();
    }
    void settle() {
        supportChatPanelTestSettle();
        panel->rebuildNow();
        supportChatPanelTestSettle();
    }
    QImage grab(const QString& name) {
        settle();
        return showAndGrab(*panel, QStringLiteral("support-chat-") + name);
    }
    template <class T>
    T* child(const QString& name) const {
        return panel->findChild<T*>(name);
    }
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // The message rows in thread order.
    std::vector<QWidget*> rows() const {
        std::vector<QWidget*> found;
        for (QWidget* row : panel->thread()->widget()->findChildren<QWidget*>(QStringLiteral("chatMessage"))) {
            found.push_back(row);
        }
        std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return found;
    }
    QString rowText(QWidget* row) const { return row->findChild<QLabel*>(QStringLiteral("chatBubbleText"))->text(); }
    QColor rowColour(QWidget* row) const {
        return row->findChild<QLabel*>(QStringLiteral("chatBubbleText"))->palette().color(QPalette::WindowText);
    }
    // Runs the thread's glide to its end; false when none was under way.
    bool finishGlide() const {
        bool found = false;
        for (auto* glide : panel->findChildren<QPropertyAnimation*>()) {
            if (glide->state() != QAbstractAnimation::Running) continue;
            found = true;
            glide->setCurrentTime(glide->totalDuration());
        }
        supportChatPanelTestSettle();
        return found;
    }
    // The note's bottom edge on the thread's bottom edge.
    bool scrolledToBottom() const {
        QWidget* note = child<QWidget>(QStringLiteral("chatNote"));
        const int noteBottom = note->mapTo(panel->thread()->viewport(), QPoint(0, note->height())).y();
        return panel->thread()->verticalScrollBar()->value() > 0 && noteBottom == panel->thread()->viewport()->height();
    }
    // Types into the field and presses Return there.
    void typeAndReturn(const QString& text) {
        QLineEdit* field = panel->inputField()->field();
        field->setFocus();
        supportChatPanelTestType(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        supportChatPanelTestSettle();
    }

    test::ScriptedSettingsWorld world;
    test::ConsentCenterFakeWorld consents;
    test::ManualClock clock;
    test::SupportChatFakeAssist assist;
    DataSharingConsentCenter center;
    SupportChatModel chat;
    std::unique_ptr<SupportChatPanel> panel;
};

// The card's parts, and the welcome with and without suggestions; a
// suggestion answers at once and the thread goes to its bottom.
TEST_F(SupportChatPanelTest, WelcomeSuggestionsAndTheBottomNote) {
    open({});
    grab(QStringLiteral("welcome-plain"));
    EXPECT_EQ(child<QWidget>(QStringLiteral("chatHeader"))->geometry(), QRect(0, 0, 380, 69));
    EXPECT_EQ(child<QWidget>(QStringLiteral("chatInputBar"))->geometry(), QRect(0, 560 - 65, 380, 65));
    EXPECT_EQ(child<QLabel>(QStringLiteral("chatWelcomeText"))->text(),
              QStringLiteral("您好，我是 Qiv 智能助手，有什么可以帮您？"));
    EXPECT_EQ(panel->findChildren<SettingsButton*>().size(), 0u) << "no suggestion links";
    EXPECT_EQ(child<QLabel>(QStringLiteral("chatNote"))->text(), QStringLiteral("回答由 AI 生成，仅供参考"));
    EXPECT_EQ(panel->inputField()->accessibleName(), QStringLiteral("输入你的问题…"));
    EXPECT_FALSE(panel->sendButton()->isEnabled());
    EXPECT_EQ(panel->sendButton()->drawnOpacity(), 0.5);
    EXPECT_EQ(panel->sendButton()->accessibleName(), QStringLiteral("发送"));

    panel.reset();
    open(supportChatPanelTestSuggestions(4), QSize(380, 420));
    grab(QStringLiteral("welcome-suggestions"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("chatWelcomeText"))->text(),
              QStringLiteral("您好，我是 Qiv 智能助手，有什么可以帮您？猜你想问："));
    for (int i = 1; i <= 4; ++i) {
        auto* link = child<SettingsButton>(QStringLiteral("chatSuggestion-f%1").arg(i));
        ASSERT_NE(link, nullptr) << i;
        EXPECT_EQ(link->text(), QStringLiteral("· 连接失败怎么办 %1").arg(i));
    }
    EXPECT_LE(child<QWidget>(QStringLiteral("chatWelcome"))->findChild<QWidget*>()->width(), 280);

    click(child<SettingsButton>(QStringLiteral("chatSuggestion-f2")));
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_TRUE(finishGlide()) << "the thread glides down";
    EXPECT_EQ(rowText(rows()[0]), QStringLiteral("连接失败怎么办 2"));
    EXPECT_EQ(rowText(rows()[1]), QStringLiteral("请先切换线路，再检查网络。第 2 条回答。"));
    EXPECT_TRUE(scrolledToBottom()) << "a new message scrolls to the note";
    const QRect note(child<QWidget>(QStringLiteral("chatNote"))->mapTo(panel->thread()->viewport(), QPoint()),
                     child<QWidget>(QStringLiteral("chatNote"))->size());
    EXPECT_TRUE(panel->thread()->viewport()->rect().contains(note)) << "the note is in view";
    grab(QStringLiteral("suggestion-answered"));
}

// Typing and Return send; while the answer is awaited the thinking row shows,
// the question is faded and the send control is off; the answer follows in
// the primary colour.
TEST_F(SupportChatPanelTest, ReturnSendsAndTheThinkingRowShowsWhileWaiting) {
    grant();
    open({});
    QLineEdit* field = panel->inputField()->field();
    field->setFocus();
    QWidget* before = panel->thread()->widget();
    supportChatPanelTestType(field, QStringLiteral("  怎么换线路  "));
    EXPECT_EQ(chat.input(), QStringLiteral("  怎么换线路  "));
    settle();
    EXPECT_EQ(panel->thread()->widget(), before) << "typing leaves the thread alone";
    EXPECT_TRUE(panel->sendButton()->isEnabled());
    EXPECT_EQ(panel->sendButton()->drawnOpacity(), 1.0);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.size() == 1; }));
    settle();
    EXPECT_EQ(panel->inputField()->text(), QString()) << "the field follows the model";
    ASSERT_EQ(rows().size(), 1u);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(
        rows()[0]->findChild<QWidget*>(QStringLiteral("chatBubble"))->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.7);
    auto* thinking = child<QWidget>(QStringLiteral("chatThinking"));
    ASSERT_NE(thinking, nullptr);
    EXPECT_GT(thinking->y(), rows()[0]->y());
    EXPECT_EQ(thinking->findChild<QLabel*>()->text(), QStringLiteral("正在思考…"));
    EXPECT_FALSE(panel->sendButton()->isEnabled());
    grab(QStringLiteral("thinking"));

    assist.calls.back()->reply.resolve("先打开线路列表，再选一条延迟低的。");
    ASSERT_TRUE(test::spinUntil([&] { return !chat.sending(); }));
    settle();
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0]->findChild<QWidget*>(QStringLiteral("chatBubble"))->graphicsEffect(), nullptr);
    EXPECT_EQ(child<QWidget>(QStringLiteral("chatThinking")), nullptr);
    EXPECT_EQ(rowColour(rows()[1]), QivColors::Text::primary.color());
    EXPECT_EQ(rows()[0]->findChild<SupportChatFailureMark*>(), nullptr) << "an answered question has no mark";
    grab(QStringLiteral("answered"));

    // Return in the field only: the send control's own click sends too, but a
    // Return elsewhere does nothing.
    supportChatPanelTestType(field, QStringLiteral("第二个"));
    QTest::keyClick(panel->sendButton(), Qt::Key_Return);
    supportChatPanelTestSettle();
    EXPECT_EQ(assist.calls.size(), 1u);
    click(panel->sendButton());
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.size() == 2; }));
    assist.calls.back()->reply.resolve("好的");
    ASSERT_TRUE(test::spinUntil([&] { return !chat.sending(); }));
}

// A question without an answer in 30 seconds gets the failure mark and the
// notice in the secondary colour; the mark's menu resends or deletes it.
TEST_F(SupportChatPanelTest, FailureMarkAndItsMenu) {
    grant();
    open({});
    typeAndReturn(QStringLiteral("为什么连不上"));
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.size() == 1; }));
    clock.advance(std::chrono::seconds(30));
    ASSERT_TRUE(test::spinUntil([&] { return !chat.sending(); }));
    settle();
    ASSERT_EQ(rows().size(), 2u);
    auto* mark = rows()[0]->findChild<SupportChatFailureMark*>();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->accessibleName(), QStringLiteral("发送失败"));
    EXPECT_LT(mark->x(), rows()[0]->findChild<QWidget*>(QStringLiteral("chatBubble"))->x()) << "left of the question";
    EXPECT_EQ(rowText(rows()[1]), QStringLiteral("暂时无法回复，请稍后重试"));
    EXPECT_EQ(rowColour(rows()[1]), QivColors::Text::secondary.color());
    EXPECT_EQ(rows()[1]->findChild<SupportChatFailureMark*>(), nullptr);
    grab(QStringLiteral("failed"));

    QTest::mouseClick(mark, Qt::LeftButton, {}, mark->rect().center());
    auto* menu = panel->findChild<QMenu*>(QStringLiteral("chatFailureMenu"));
    ASSERT_NE(menu, nullptr) << "the click opens the menu without a nested loop";
    ASSERT_TRUE(test::spinUntil([&] { return menu->isVisible(); }));
    QStringList titles;
    for (QAction* action : menu->actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("重新发送"), QStringLiteral("删除")}));
    showAndGrab(*menu, QStringLiteral("support-chat-failure-menu"));
    menu->findChild<QAction*>(QStringLiteral("chatResend"))->trigger();
    menu->close();
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.size() == 2; }));
    settle();
    ASSERT_EQ(rows().size(), 1u) << "the notice goes, the question is sent again";
    EXPECT_EQ(chat.messages()[0].state, ChatMessage::State::Sending);
    clock.advance(std::chrono::seconds(30));
    ASSERT_TRUE(test::spinUntil([&] { return !chat.sending(); }));
    settle();

    QMenu* again = panel->makeFailureMenu(chat.messages()[0].id);
    again->findChild<QAction*>(QStringLiteral("chatDelete"))->trigger();
    delete again;
    settle();
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_TRUE(rows().empty());
}

// Refusing the consent shows the gate after the messages and before the
// note; its button asks again and the gate goes once granted.
TEST_F(SupportChatPanelTest, ConsentGate) {
    open(supportChatPanelTestSuggestions(1));
    click(child<SettingsButton>(QStringLiteral("chatSuggestion-f1")));
    typeAndReturn(QStringLiteral("问题"));
    ASSERT_TRUE(test::spinUntil([&] { return center.pendingRequest().has_value(); }));
    center.answer(false);
    ASSERT_TRUE(test::spinUntil([&] { return chat.needsConsent(); }));
    settle();
    auto* gate = child<QWidget>(QStringLiteral("chatConsentGate"));
    ASSERT_NE(gate, nullptr);
    EXPECT_GT(gate->y(), rows().back()->y());
    EXPECT_LT(gate->y(), child<QWidget>(QStringLiteral("chatNote"))->y());
    EXPECT_EQ(gate->findChild<QLabel*>()->text(), QStringLiteral("使用智能客服前需要你的同意"));
    auto* enable = child<SettingsButton>(QStringLiteral("chatEnable"));
    EXPECT_EQ(enable->text(), QStringLiteral("开启智能客服"));
    EXPECT_EQ(enable->height(), 27);
    EXPECT_EQ(panel->inputField()->text(), QStringLiteral("问题")) << "the question stays typed";
    grab(QStringLiteral("consent-gate"));

    click(enable);
    ASSERT_TRUE(test::spinUntil([&] { return center.pendingRequest().has_value(); }));
    center.answer(true);
    ASSERT_TRUE(test::spinUntil([&] { return !chat.needsConsent(); }));
    settle();
    EXPECT_EQ(child<QWidget>(QStringLiteral("chatConsentGate")), nullptr);
}

// A new answer lays out its own row alone: the rows above keep their
// widgets; a huge answer shows cut, with the note that says so.
// Animations that stand still until the test moves them: a glide checked
// after a long layout is still under way however slow the machine is.
class SupportChatStillAnimations final : public QAnimationDriver {
public:
    SupportChatStillAnimations() { install(); }
    ~SupportChatStillAnimations() override { uninstall(); }
    qint64 elapsed() const override { return 0; }
};

TEST_F(SupportChatPanelTest, ANewAnswerLeavesTheEarlierRowsAloneAndAHugeOneShowsCut) {
    SupportChatStillAnimations stillAnimations;
    grant();
    open(supportChatPanelTestSuggestions(1));
    click(child<SettingsButton>(QStringLiteral("chatSuggestion-f1")));
    typeAndReturn(QStringLiteral("第一个问题"));
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.size() == 1; }));
    assist.calls.back()->reply.resolve("第一个回答");
    ASSERT_TRUE(test::spinUntil([&] { return !chat.sending(); }));
    settle();
    const std::vector<QWidget*> before = rows();
    ASSERT_EQ(before.size(), 4u);
    std::vector<QLabel*> labels;
    for (QWidget* row : before) labels.push_back(row->findChild<QLabel*>(QStringLiteral("chatBubbleText")));
    QWidget* welcome = child<QWidget>(QStringLiteral("chatWelcome"));

    typeAndReturn(QStringLiteral("第二个问题"));
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.size() == 2; }));
    settle();
    assist.calls.back()->reply.resolve(std::string(200000, 'x'));
    ASSERT_TRUE(test::spinUntil([&] { return !chat.sending(); }));
    settle();
    const std::vector<QWidget*> after = rows();
    ASSERT_EQ(after.size(), 6u);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i], before[i]) << "row " << i << " kept";
        EXPECT_EQ(after[i]->findChild<QLabel*>(QStringLiteral("chatBubbleText")), labels[i]) << i;
    }
    EXPECT_EQ(child<QWidget>(QStringLiteral("chatWelcome")), welcome);
    EXPECT_EQ(rowText(after[4]), QStringLiteral("第二个问题"));
    const QString shown = rowText(after[5]);
    EXPECT_EQ(shown.size(), SupportChatModel::answerLimit + 11);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…（回答过长，已截断）")));
    {
        // One unbroken run wraps inside its bubble instead of showing one cut line.
        auto* text = after[5]->findChild<QLabel*>(QStringLiteral("chatBubbleText"));
        const int lines = text->height() / QFontMetrics(text->font()).lineSpacing();
        EXPECT_GT(lines, 20) << text->height();
        EXPECT_LE(text->geometry().right(), text->parentWidget()->rect().right());
    }
    EXPECT_TRUE(finishGlide());
    EXPECT_TRUE(scrolledToBottom()) << "the note below the cut answer comes into view";
    grab(QStringLiteral("long-answer-cut"));

    // Deleting a row in the middle leaves the others in place too.
    chat.remove(chat.messages()[2].id);
    settle();
    const std::vector<QWidget*> fewer = rows();
    ASSERT_EQ(fewer.size(), 5u);
    EXPECT_EQ(fewer[0], before[0]);
    EXPECT_EQ(fewer[1], before[1]);
    EXPECT_EQ(fewer[2], before[3]);
    EXPECT_EQ(fewer[4], after[5]);
}

TEST(SupportChatBubbleWidthTest, ShortTextsHugTheirTextLongOnesWrapAt280) {
    const QivTextStyle& caption = QivTypography::caption;
    const int shortWidth = supportChatBubbleWidth(QStringLiteral("好"), caption, 280);
    EXPECT_GT(shortWidth, 24);
    EXPECT_LT(shortWidth, 60);
    // Wrapped: as wide as its longest line, within one character of the limit.
    for (const int limit : {280, 200}) {
        const int wrapped = supportChatBubbleWidth(QString(80, QChar(u'长')), caption, limit);
        EXPECT_LE(wrapped, limit);
        EXPECT_GT(wrapped, limit - 2 * int(caption.size)) << limit;
    }
}

}  // namespace
}  // namespace qiv
