#include "DomainKit/Browser/BrowserAssistFailure.h"
#include "DomainKit/Browser/BrowserAssistUseCase.h"
#include "DomainKit/DomainError.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"
#include "SettingsFeature/Support/SupportCenterModel.h"
#include "SettingsFeature/Support/SupportChatModel.h"
#include "SettingsFeature/Support/SupportPageToast.h"
#include "SettingsFeature/tests/ConsentCenterFakes.h"
#include "SettingsFeature/tests/ScriptedOperations.h"
#include "SettingsFeature/tests/SupportChatFakes.h"

#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace qiv {
namespace {

using Message = SupportChatModel::Message;

QCoro::Task<void> supportChatTestRun(QCoro::Task<void> operation, bool* done) {
    co_await std::move(operation);
    *done = true;
}

class SupportChatModelTest : public ::testing::Test {
protected:
    SupportChatModelTest()
        : center(consents.store, consents.report(), consents.source(), consents.reportForAccount()),
          chat(services(), center, clock) {}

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

    // Sends `text` and waits until its request reached the service.
    void ask(const QString& text) {
        const std::size_t before = assist.calls.size();
        chat.setInput(text);
        supportChatTestRun(chat.send(), &sends.emplace_back(false));
        ASSERT_TRUE(test::spinUntil([&] { return assist.calls.size() == before + 1; }));
        ASSERT_TRUE(chat.sending());
    }
    void answerLast(std::string text) {
        assist.calls.back()->reply.resolve(std::move(text));
        ASSERT_TRUE(test::spinUntil([&] { return !chat.sending(); }));
    }
    void failLast(const std::exception_ptr& error) {
        assist.calls.back()->reply.fail(error);
        ASSERT_TRUE(test::spinUntil([&] { return !chat.sending(); }));
    }
    void TearDown() override {
        // No request may stay suspended when the model goes.
        for (auto& call : assist.calls) call->reply.resolve("late");
        clock.advance(std::chrono::minutes(1));
        EXPECT_TRUE(test::spinUntil([&] {
            return std::all_of(assist.calls.begin(), assist.calls.end(), [](const auto& call) { return call->ended; });
        }));
    }

    // Whether each send of ask() has ended; a deque keeps the flags in place.
    std::deque<bool> sends;
    test::ScriptedSettingsWorld world;
    test::ConsentCenterFakeWorld consents;
    test::ManualClock clock;
    test::SupportChatFakeAssist assist;
    DataSharingConsentCenter center;
    SupportChatModel chat;
};

TEST_F(SupportChatModelTest, AQuestionIsAnsweredForItsAccountWithTheTrimmedTextAlone) {
    grant();
    chat.showSuggestion(OperationsContent{.id = "f1", .title = "早先的问题", .body = "早先的回答"});
    ask(QStringLiteral("  怎么切换线路？\n"));
    const auto& request = assist.calls.back()->request;
    EXPECT_EQ(request.kind, BrowserAssistKind::Support);
    EXPECT_EQ(request.text, "怎么切换线路？");
    EXPECT_FALSE(request.target);
    EXPECT_EQ(assist.calls.back()->accountId, "a");
    EXPECT_TRUE(chat.input().isEmpty());
    EXPECT_FALSE(chat.canSend());
    EXPECT_EQ(chat.messages().back().state, Message::State::Sending);

    answerLast("在节点列表中选择即可");
    ASSERT_EQ(chat.messages().size(), 4u);
    EXPECT_EQ(chat.messages()[2].state, Message::State::Sent);
    EXPECT_EQ(chat.messages()[3].role, Message::Role::Bot);
    EXPECT_EQ(chat.messages()[3].text, QStringLiteral("在节点列表中选择即可"));
    EXPECT_FALSE(chat.messages()[3].isFailureNotice);
}

TEST_F(SupportChatModelTest, ThirtySecondsWithoutAnAnswerFailTheQuestionAndStopTheRequest) {
    grant();
    ask(QStringLiteral("在吗"));
    clock.advance(std::chrono::seconds(29));
    QCoreApplication::processEvents();
    EXPECT_TRUE(chat.sending());
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(test::spinUntil([&] { return !chat.sending(); }));
    ASSERT_EQ(chat.messages().size(), 2u);
    EXPECT_EQ(chat.messages()[0].state, Message::State::Failed);
    EXPECT_EQ(chat.messages()[1].text, QStringLiteral("暂时无法回复，请稍后重试"));
    EXPECT_TRUE(chat.messages()[1].isFailureNotice);
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.back()->ended; }));
    EXPECT_TRUE(assist.calls.back()->cancelled);  // the loser's reply is aborted
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

TEST_F(SupportChatModelTest, LengthLimitAndEmptyInput) {
    grant();
    chat.setInput(QStringLiteral(" \n "));
    test::runTask(chat.send());
    EXPECT_TRUE(assist.calls.empty());

    const QString tooLong(6001, QLatin1Char('a'));
    chat.setInput(tooLong);
    test::runTask(chat.send());
    EXPECT_EQ(chat.toast(), QStringLiteral("内容过长（最多 6000 个字符），请删减或分段后重试"));
    EXPECT_EQ(chat.input(), tooLong);
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_TRUE(assist.calls.empty());

    ask(QString(5999, QLatin1Char('a')) + QString::fromUtf8("👍"));  // 6000 scalars, 6001 UTF-16 units
    answerLast("好");
    EXPECT_EQ(chat.messages().size(), 2u);
}

// An answer, or a suggestion's answer, keeps at most answerLimit characters,
// cut at a character's end and marked as cut; one within the limit is kept
// whole.
TEST(SupportChatAnswerBound, LongAnswersAreCutAtACharacterAndSaySo) {
    const qsizetype limit = SupportChatModel::answerLimit;
    const qsizetype units = SupportChatModel::answerUnitLimit;
    const qsizetype pictographs = SupportChatModel::answerBound.pictographs;
    const QString note = QStringLiteral("…（回答过长，已截断）");
    const QString family = QString::fromUtf8("👨\u200D👩\u200D👧");  // one character, 8 UTF-16 units
    const struct {
        const char* name;
        QString answer;
        QString shown;
    } cases[] = {
        {"short", QStringLiteral("好"), QStringLiteral("好")},
        {"at the limit", QString(limit, QChar(u'答')), QString(limit, QChar(u'答'))},
        {"one over", QString(limit + 1, QChar(u'答')), QString(limit, QChar(u'答')) + note},
        {"huge", QString(200000, QChar(u'x')), QString(limit, QChar(u'x')) + note},
        // Many units, few characters: kept whole within the unit bound, cut
        // at a character's end past it.
        // A family is three glyphs of the colour font.
        {"clusters within", family.repeated(pictographs / 3), family.repeated(pictographs / 3)},
        {"clusters past the units", QStringLiteral("e\u0301").repeated(units / 2 - 4) + family + family,
         QStringLiteral("e\u0301").repeated(units / 2 - 4) + family + note},
        // Emoji cost a glyph look-up each to lay out: an answer keeps what one layout affords.
        {"clusters past the pictographs", family.repeated(limit), family.repeated(pictographs / 3) + note},
        {"astral characters past the pictographs", QStringLiteral("a") + QString::fromUtf8("😀").repeated(limit),
         QStringLiteral("a") + QString::fromUtf8("😀").repeated(pictographs) + note},
        // One character of a million and one units, and 15,000 emoji joined
        // into one: a few of their code points are kept.
        {"one huge character", QStringLiteral("a") + QString(1000000, QChar(u'\u0301')),
         QStringLiteral("a") + QString(31, QChar(u'\u0301')) + note},
        {"a chain of joined emoji",
         (QString::fromUtf8("👍") + QChar(u'\u200D')).repeated(15000) + QString::fromUtf8("👍"),
         (QString::fromUtf8("👍") + QChar(u'\u200D')).repeated(10) + QString::fromUtf8("👍") + note},
        {"cluster at the cut", QString(limit - 1, QChar(u'a')) + family + family,
         QString(limit - 1, QChar(u'a')) + family + note},
        {"combining marks at the cut", QString(limit - 1, QChar(u'a')) + QStringLiteral("e\u0301\u0301b"),
         QString(limit - 1, QChar(u'a')) + QStringLiteral("e\u0301\u0301") + note},
    };
    for (const auto& c : cases) {
        const QString shown = SupportChatModel::boundedAnswer(c.answer);
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_LE(shown.size(), units + note.size()) << c.name;
        EXPECT_TRUE(QStringView(shown).isValidUtf16()) << c.name;
    }
}

TEST_F(SupportChatModelTest, AHugeAnswerOrSuggestionIsShownCut) {
    grant();
    ask(QStringLiteral("说说"));
    answerLast(std::string(200000, 'x'));
    ASSERT_EQ(chat.messages().size(), 2u);
    EXPECT_EQ(chat.messages()[1].text,
              QString(SupportChatModel::answerLimit, QLatin1Char('x')) + QStringLiteral("…（回答过长，已截断）"));
    chat.showSuggestion(OperationsContent{.id = "f1", .title = "问题", .body = std::string(300000, 'y')});
    ASSERT_EQ(chat.messages().size(), 4u);
    EXPECT_EQ(chat.messages()[2].text, QStringLiteral("问题"));
    EXPECT_EQ(chat.messages()[3].text.size(), SupportChatModel::answerLimit + 11);
    // A question of 7 MB is a name's length on one line.
    const std::string flood(std::size_t(7) << 20, 'q');
    chat.showSuggestion(OperationsContent{.id = "f2", .title = "多行\n" + flood, .body = "答"});
    ASSERT_EQ(chat.messages().size(), 6u);
    EXPECT_EQ(chat.messages()[4].text, QStringLiteral("多行 ") + QString(nameBound.characters - 3, QLatin1Char('q')) +
                                           QStringLiteral("…"));
}

TEST_F(SupportChatModelTest, SuggestionsAnswerWithoutARequestEvenWhileOneRuns) {
    chat.showSuggestion(OperationsContent{.id = "f1", .title = "问", .body = "答"});
    ASSERT_EQ(chat.messages().size(), 2u);
    EXPECT_EQ(chat.messages()[0].role, Message::Role::User);
    EXPECT_EQ(chat.messages()[1].text, QStringLiteral("答"));
    EXPECT_TRUE(assist.calls.empty());
    EXPECT_TRUE(consents.store.log.empty());  // no consent asked

    grant();
    ask(QStringLiteral("另一个问题"));
    chat.showSuggestion(OperationsContent{.id = "f2", .title = "问2", .body = "答2"});
    EXPECT_EQ(chat.messages().size(), 5u);
    answerLast("答案");
    EXPECT_EQ(chat.messages()[2].state, Message::State::Sent);
}

// Without the consent nothing reaches the service; refusing keeps the input.
TEST_F(SupportChatModelTest, TheConsentGatesEveryRequest) {
    chat.setInput(QStringLiteral("问题"));
    bool done = false;
    supportChatTestRun(chat.send(), &done);
    ASSERT_TRUE(test::spinUntil([&] { return center.pendingRequest().has_value(); }));
    EXPECT_EQ(center.pendingRequest(), DataSharingConsent::AI);
    center.answer(false);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_TRUE(chat.needsConsent());
    EXPECT_EQ(chat.input(), QStringLiteral("问题"));
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_TRUE(assist.calls.empty());

    done = false;
    supportChatTestRun(chat.enable(), &done);
    ASSERT_TRUE(test::spinUntil([&] { return center.pendingRequest().has_value(); }));
    center.answer(true);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_FALSE(chat.needsConsent());
    ask(QStringLiteral("问题"));
    answerLast("答");
}

// The fault fixed: a second send() while the first still awaits the consent
// started a second request, and the first question then stayed "sending".
TEST_F(SupportChatModelTest, ASecondSendWhileTheFirstAwaitsDoesNothing) {
    chat.setInput(QStringLiteral("第一个"));
    bool first = false;
    supportChatTestRun(chat.send(), &first);
    ASSERT_TRUE(test::spinUntil([&] { return center.pendingRequest().has_value(); }));
    EXPECT_FALSE(chat.canSend());
    bool second = false;
    supportChatTestRun(chat.send(), &second);
    ASSERT_TRUE(test::spinUntil([&] { return second; }));
    EXPECT_TRUE(chat.messages().empty());

    center.answer(true);
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.size() == 1; }));
    answerLast("答");
    ASSERT_TRUE(test::spinUntil([&] { return first; }));
    ASSERT_EQ(chat.messages().size(), 2u);
    for (const Message& message : chat.messages()) EXPECT_EQ(message.state, Message::State::Sent);
}

// The fault fixed: a request that ended in a cancellation (the consent was
// withdrawn in the store meanwhile) left its question "sending" for ever.
TEST_F(SupportChatModelTest, ACancelledRequestLeavesAQuestionThatCanBeDeleted) {
    grant();
    ask(QStringLiteral("问题"));
    consents.store.perAccount["a"].clear();
    answerLast("答");
    ASSERT_EQ(chat.messages().size(), 1u);
    EXPECT_EQ(chat.messages()[0].state, Message::State::Failed);
    EXPECT_FALSE(chat.toast());
    chat.remove(chat.messages()[0].id);
    EXPECT_TRUE(chat.messages().empty());
}

TEST_F(SupportChatModelTest, WithdrawingTheConsentClearsTheChatAndEndsTheRequest) {
    grant();
    chat.showSuggestion(OperationsContent{.id = "f1", .title = "问", .body = "答"});
    ask(QStringLiteral("问题"));
    chat.setInput(QStringLiteral("草稿"));

    test::runTask(center.setEnabled(DataSharingConsent::Vision, false));
    EXPECT_EQ(chat.messages().size(), 3u);
    EXPECT_TRUE(chat.sending());

    test::runTask(center.setEnabled(DataSharingConsent::AI, false));
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_TRUE(chat.input().isEmpty());
    EXPECT_FALSE(chat.sending());
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.back()->ended; }));
    EXPECT_TRUE(assist.calls.back()->cancelled);
    QCoreApplication::processEvents();
    EXPECT_TRUE(chat.messages().empty());  // the late end adds nothing
}

TEST_F(SupportChatModelTest, TheRemoteSwitchClearsTheChat) {
    grant();
    ask(QStringLiteral("问题"));
    chat.updateAvailability(false);
    EXPECT_FALSE(chat.available());
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_FALSE(chat.sending());
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.back()->ended; }));
    chat.updateAvailability(true);
    EXPECT_TRUE(chat.messages().empty());

    // Found off in the configuration before a request: nothing is sent.
    world.config.held = AppConfig::resolved({{AppConfig::Key::featureSupportChatEnabled, ConfigValue::fromBool(false)}},
                                            std::nullopt, 0);
    chat.setInput(QStringLiteral("问题"));
    test::runTask(chat.send());
    EXPECT_FALSE(chat.available());
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_EQ(assist.calls.size(), 1u);
}

TEST_F(SupportChatModelTest, FailureMarksResendAndDelete) {
    grant();
    ask(QStringLiteral("一"));
    failLast(std::make_exception_ptr(DomainError::network()));
    ASSERT_EQ(chat.messages().size(), 2u);
    EXPECT_EQ(chat.messages()[1].text,
              QString::fromStdString(BrowserAssistFailure::message(std::make_exception_ptr(DomainError::network()),
                                                                   BrowserAssistKind::Support)));
    const QUuid first = chat.messages()[0].id;

    // Resending removes the notice and shows the question sending in place.
    bool done = false;
    supportChatTestRun(chat.resend(first), &done);
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.size() == 2; }));
    ASSERT_EQ(chat.messages().size(), 1u);
    EXPECT_EQ(chat.messages()[0].state, Message::State::Sending);
    chat.remove(first);  // not while sending
    EXPECT_EQ(chat.messages().size(), 1u);
    failLast(std::make_exception_ptr(DomainError::server(5002, "x")));
    EXPECT_EQ(chat.messages()[1].text, QStringLiteral("处理超时，请稍后重试"));

    // Resending a bot message or an unknown id does nothing.
    test::runTask(chat.resend(chat.messages()[1].id));
    test::runTask(chat.resend(QUuid::createUuid()));
    EXPECT_EQ(assist.calls.size(), 2u);

    // A failed question followed by another question loses only itself.
    ask(QStringLiteral("二"));
    answerLast("答二");
    chat.remove(first);
    ASSERT_EQ(chat.messages().size(), 2u);
    EXPECT_EQ(chat.messages()[0].text, QStringLiteral("二"));
}

TEST_F(SupportChatModelTest, AModelThatGoesEndsItsRequest) {
    grant();
    auto other = std::make_unique<SupportChatModel>(services(), center, clock);
    int changes = 0;
    QObject::connect(other.get(), &SupportChatModel::changed, [&changes] { ++changes; });
    other->setInput(QStringLiteral("问题"));
    bool done = false;
    supportChatTestRun(other->send(), &done);
    ASSERT_TRUE(test::spinUntil([&] { return assist.calls.size() == 1; }));
    const int before = changes;
    other.reset();
    ASSERT_TRUE(test::spinUntil([&] { return done && assist.calls.back()->ended; }));
    EXPECT_TRUE(assist.calls.back()->cancelled);
    EXPECT_EQ(changes, before);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

TEST_F(SupportChatModelTest, NoAccountMeansNoQuestion) {
    grant();
    consents.account.reset();
    chat.setInput(QStringLiteral("问题"));
    test::runTask(chat.send());
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_EQ(chat.input(), QStringLiteral("问题"));
    EXPECT_FALSE(center.pendingRequest());
    EXPECT_TRUE(assist.calls.empty());
}

// The fault fixed: a send that stopped for want of an account announced
// nothing when its attempt ended, so the send button stayed disabled until
// the next keystroke.
TEST_F(SupportChatModelTest, ASendStoppedForWantOfAnAccountAnnouncesThatSendingIsPossibleAgain) {
    grant();
    consents.account.reset();
    chat.setInput(QStringLiteral("问题"));
    std::vector<bool> announced;
    QObject::connect(&chat, &SupportChatModel::changed, [&] { announced.push_back(chat.canSend()); });
    test::runTask(chat.send());
    EXPECT_TRUE(chat.canSend());
    ASSERT_FALSE(announced.empty());
    EXPECT_TRUE(announced.back()) << "the last announcement must show the button enabled";
}

// The fault fixed: the page cleared both toasts when one ended, so the
// chat's was never seen.
TEST_F(SupportChatModelTest, TwoToastsShowOneAfterTheOther) {
    SupportCenterModel center(world.services());
    chat.setInput(QString(6001, QLatin1Char('a')));
    test::runTask(chat.send());
    center.showToast(QStringLiteral("已提交，客服会在工单中回复"));
    EXPECT_EQ(SupportPageToast::current(center, chat), QStringLiteral("已提交，客服会在工单中回复"));
    SupportPageToast::consume(center, chat);
    EXPECT_FALSE(center.toast());
    EXPECT_EQ(SupportPageToast::current(center, chat), chat.toast());
    ASSERT_TRUE(chat.toast());
    SupportPageToast::consume(center, chat);
    EXPECT_FALSE(SupportPageToast::current(center, chat));
}

}  // namespace
}  // namespace qiv
