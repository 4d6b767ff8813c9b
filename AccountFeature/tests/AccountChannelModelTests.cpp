#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/tests/AccountCenterFixture.h"

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::runTask;
using test::settle;

using AccountChannelModelTest = test::AccountCenterTest;

struct AccountChannelRow {
    const char* name;
    Answer<std::string> info;
    QString input;
    std::optional<Answer<std::string>> bound;  // none: no bind
    QString message;
    QString code;
    std::vector<std::string> calls;
};

TEST_F(AccountChannelModelTest, ChannelTexts) {
    const AccountChannelRow rows[] = {
        {"bound already",
         std::string("KEEP1"),
         QString(),
         std::nullopt,
         QString(),
         QStringLiteral("KEEP1"),
         {"info:uA"}},
        {"read fails",
         DomainError::network(),
         QString(),
         std::nullopt,
         QStringLiteral("渠道信息读取失败，请重试"),
         QString(),
         {"info:uA"}},
        {"read overtaken", DomainError::sessionChanged(), QString(), std::nullopt, QString(), QString(), {"info:uA"}},
        {"nothing typed",
         std::string(),
         QStringLiteral(" \n\t "),
         std::string("X"),
         QStringLiteral("请输入渠道码"),
         QString(),
         {"info:uA"}},
        {"bound now",
         std::string(),
         QStringLiteral("  spring24\n"),
         std::string("SPRING24"),
         QStringLiteral("渠道绑定成功"),
         QStringLiteral("SPRING24"),
         {"info:uA", "bind:uA:spring24"}},
        {"bind refused",
         std::string(),
         QStringLiteral("nope"),
         DomainError::business(4001, "x"),
         QStringLiteral("绑定失败，请核对渠道码；已绑定渠道不能更改"),
         QString(),
         {"info:uA", "bind:uA:nope"}},
        {"bind overtaken",
         std::string(),
         QStringLiteral("nope"),
         DomainError::sessionChanged(),
         QString(),
         QString(),
         {"info:uA", "bind:uA:nope"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        channelScript->calls.clear();
        channelScript->info = row.info;
        start();
        EXPECT_FALSE(channel().canBind());
        runTask(channel().pageAppeared());
        EXPECT_FALSE(channel().state().loading);
        if (row.bound) {
            channelScript->bound = *row.bound;
            channel().setInput(row.input);
            EXPECT_TRUE(channel().canBind());
            runTask(channel().bind());
            EXPECT_EQ(channel().state().input, row.input);
        }
        EXPECT_EQ(channel().state().message, row.message);
        EXPECT_EQ(channel().state().code, row.code);
        EXPECT_FALSE(channel().state().busy);
        EXPECT_EQ(channelScript->calls, row.calls);
        channel().pageDisappeared();
        EXPECT_EQ(channel().state(), AccountChannelModel::State{});
        stop();
    }
}

TEST_F(AccountChannelModelTest, AChannelReadOfAnOlderAccountIsNeverShown) {
    start("uA");
    channelScript->info = std::string("OF-A");
    channelScript->delay = 5s;
    auto first = test::launch(test::completion(channel().pageAppeared()));
    settle();
    ASSERT_TRUE(channel().state().loading);
    channel().setInput(QStringLiteral("typed for A"));
    channelScript->info = std::string("OF-B");
    signInAs("uB");
    // The card was reset, and a read for B started by itself.
    EXPECT_TRUE(channel().state().input.isEmpty());
    settle();
    EXPECT_EQ(channelScript->calls, (std::vector<std::string>{"info:uA", "info:uB"}));
    clock.advance(5s);
    settle();
    ASSERT_TRUE(first->done);
    EXPECT_EQ(channel().state().code, QStringLiteral("OF-B"));
    EXPECT_TRUE(channel().state().message.isEmpty());
    EXPECT_FALSE(channel().state().loading);
}

TEST_F(AccountChannelModelTest, ABindDuringAReadCancelsTheRead) {
    start();
    channelScript->delay = 5s;
    channelScript->info = std::string("LATE");
    auto read = test::launch(test::completion(channel().pageAppeared()));
    settle();
    ASSERT_TRUE(channel().state().loading);
    channel().setInput(QStringLiteral("c1"));
    channelScript->delay = 0s;
    runTask(channel().bind());
    EXPECT_EQ(channel().state().code, QStringLiteral("SPRING24"));
    EXPECT_FALSE(channel().state().loading);
    clock.advance(5s);
    settle();
    ASSERT_TRUE(read->done);
    EXPECT_EQ(channel().state().code, QStringLiteral("SPRING24"));
    EXPECT_EQ(channel().state().message, QStringLiteral("渠道绑定成功"));
}

// Typing announces the channel card's own change and nothing of the other parts.
TEST_F(AccountChannelModelTest, TypingACodeChangesOnlyTheChannel) {
    start();
    runTask(channel().pageAppeared());
    int channelChanges = 0;
    QObject::connect(&channel(), &AccountChannelModel::changed, [&] { ++channelChanges; });
    const int before = centreChanges;
    channel().setInput(QStringLiteral("A"));
    channel().setInput(QStringLiteral("AB"));
    channel().setInput(QStringLiteral("AB"));
    EXPECT_EQ(channelChanges, 2);
    EXPECT_EQ(centreChanges - before, 2);
}

}  // namespace
}  // namespace qiv
