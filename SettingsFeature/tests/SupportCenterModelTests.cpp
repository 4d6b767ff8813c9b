#include "CoreKit/BoundedText.h"
#include "CoreKit/Unicode.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/OperationsFailure.h"
#include "SettingsFeature/Support/SupportCenterModel.h"
#include "SettingsFeature/tests/ScriptedOperations.h"

#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace qiv {
namespace {

using test::ScriptedStep;
using Kind = LoadState::Kind;
using PanelKind = SupportCenterModel::Panel::Kind;

OperationsContent supportCenterTestFAQ(std::string id, std::string title = {}, std::string body = {}) {
    OperationsContent faq;
    faq.id = std::move(id);
    faq.title = title.empty() ? "问题 " + faq.id : std::move(title);
    faq.body = body.empty() ? "回答 " + faq.id : std::move(body);
    return faq;
}

std::vector<OperationsContent> supportCenterTestFAQs(int count, const std::string& prefix = "f") {
    std::vector<OperationsContent> items;
    for (int i = 1; i <= count; ++i) items.push_back(supportCenterTestFAQ(prefix + std::to_string(i)));
    return items;
}

OperationsTicket supportCenterTestTicket(std::string id, std::string status = "open") {
    OperationsTicket ticket;
    ticket.id = std::move(id);
    ticket.title = "工单 " + ticket.id;
    ticket.status = std::move(status);
    return ticket;
}

ScriptedStep<OperationsTicketPage> supportCenterTestTickets(std::vector<OperationsTicket> items,
                                                            std::string next = {}) {
    return {.value = OperationsTicketPage{std::move(items), std::move(next)}};
}

template <class Item>
std::vector<std::string> supportCenterTestIds(const std::vector<Item>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id);
    return ids;
}

QCoro::Task<void> supportCenterTestRun(QCoro::Task<void> operation, bool* done) {
    co_await std::move(operation);
    *done = true;
}

class SupportCenterModelTest : public ::testing::Test {
protected:
    SupportCenterModelTest() : model(world.services()) {
        model.setOpenURL([this](const QUrl& url) {
            opened.push_back(url);
            return opens;
        });
    }

    test::ScriptedOperations& ops() { return *world.operations; }

    void configure(std::map<std::string, ConfigValue> items) {
        world.config.held = AppConfig::resolved(items, std::nullopt, 0);
        ops().contentSteps.push_back({.value = OperationsContentPage{}});
        test::runTask(model.appear());
    }

    void listTickets(std::vector<OperationsTicket> items, std::string next = {}) {
        ops().ticketSteps.push_back(supportCenterTestTickets(std::move(items), std::move(next)));
        test::runTask(model.openTickets());
        ASSERT_EQ(model.tickets().loadState().kind(), Kind::Loaded);
    }

    test::ScriptedSettingsWorld world;
    SupportCenterModel model;
    std::vector<QUrl> opened;
    bool opens = true;
};

TEST_F(SupportCenterModelTest, FAQPreviewShowAllAndPagingMergedById) {
    EXPECT_TRUE(model.chatEnabled());
    EXPECT_EQ(model.greetingSubtitle(), QStringLiteral("智能客服 7×24 小时在线 · 也可以提交工单，客服会在工单中回复"));
    ops().contentSteps.push_back({.value = OperationsContentPage{supportCenterTestFAQs(7), "p7"}});
    test::runTask(model.appear());
    ASSERT_EQ(model.faq().loadState().kind(), Kind::Loaded);
    EXPECT_EQ(ops().contentCalls.at(0).kind, OperationsContentKind::Faqs);
    EXPECT_EQ(model.faq().visible().size(), 5u);
    EXPECT_EQ(supportCenterTestIds(model.faq().suggestions()), (std::vector<std::string>{"f1", "f2", "f3", "f4"}));
    EXPECT_TRUE(model.faq().canShowAll());
    EXPECT_FALSE(model.faq().canLoadMore());

    model.faq().toggleShowAll();
    EXPECT_EQ(model.faq().visible().size(), 7u);
    EXPECT_FALSE(model.faq().canShowAll());
    ASSERT_TRUE(model.faq().canLoadMore());
    // The next page overlaps the first by "f7"; only the new items are appended.
    ops().contentSteps.push_back(
        {.value = OperationsContentPage{{supportCenterTestFAQ("f7", "改过的"), supportCenterTestFAQ("f8")}, ""}});
    test::runTask(model.faq().loadMore());
    EXPECT_EQ(ops().contentCalls.back().cursor, "p7");
    EXPECT_EQ(supportCenterTestIds(model.faq().items()),
              (std::vector<std::string>{"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8"}));
    EXPECT_EQ(model.faq().items()[6].title, "问题 f7");
    EXPECT_FALSE(model.faq().canLoadMore());

    // A second appear() reads the configuration again but loads nothing.
    test::runTask(model.appear());
    EXPECT_EQ(ops().contentCalls.size(), 2u);
}

TEST_F(SupportCenterModelTest, PreviewOfExactlyFiveOffersShowAllOnlyWithACursor) {
    ops().contentSteps.push_back({.value = OperationsContentPage{supportCenterTestFAQs(5), ""}});
    test::runTask(model.faq().load());
    EXPECT_FALSE(model.faq().canShowAll());
    ops().contentSteps.push_back({.value = OperationsContentPage{supportCenterTestFAQs(5), "p5"}});
    test::runTask(model.faq().load());
    EXPECT_TRUE(model.faq().canShowAll());
}

TEST_F(SupportCenterModelTest, SearchIsLocalIgnoresCaseAndLooksAtAnswers) {
    std::vector<OperationsContent> faqs = supportCenterTestFAQs(6);
    faqs.push_back(supportCenterTestFAQ("vpn", "连接失败怎么办", "请检查 VPN 设置"));
    ops().contentSteps.push_back({.value = OperationsContentPage{faqs, "more"}});
    test::runTask(model.faq().load());

    model.faq().setQuery(QStringLiteral("  \n "));
    EXPECT_FALSE(model.faq().isSearching());
    EXPECT_EQ(model.faq().visible().size(), 5u);

    model.faq().setQuery(QStringLiteral(" vpn "));
    EXPECT_TRUE(model.faq().isSearching());
    EXPECT_EQ(supportCenterTestIds(model.faq().visible()), (std::vector<std::string>{"vpn"}));
    EXPECT_FALSE(model.faq().canShowAll());
    model.faq().toggleShowAll();
    EXPECT_FALSE(model.faq().canLoadMore());  // no paging while searching

    model.faq().setQuery(QStringLiteral("问题"));
    EXPECT_EQ(model.faq().visible().size(), 6u);  // no preview limit while searching
    EXPECT_EQ(ops().contentCalls.size(), 1u);   // never the server
}

// An entry of 7 MB costs what the longest shown one does: the FAQ keeps of
// its title and answer what a row reads, and finds what a row shows.
TEST_F(SupportCenterModelTest, FAQKeepsOfAnEntryOnlyWhatIsShown) {
    const std::size_t flood = std::size_t(7) << 20;
    std::vector<OperationsContent> items = supportCenterTestFAQs(2);
    items[0].title = std::string(flood, 't');
    items[0].body = "开头 " + std::string(flood, 'b') + " 结尾";
    ops().contentSteps.push_back({.value = OperationsContentPage{items, ""}});
    test::runTask(model.faq().load());

    const auto& held = model.faq().items();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].title, boundedTextSource(items[0].title, SupportFAQModel::titleBound));
    EXPECT_EQ(held[0].body, boundedTextSource(items[0].body, SupportFAQModel::answerBound));
    EXPECT_LT(held[0].body.size(), std::size_t(64) << 10);
    EXPECT_EQ(held[1], items[1]);
    model.faq().setQuery(QStringLiteral("开头"));
    EXPECT_EQ(supportCenterTestIds(model.faq().filtered()), std::vector<std::string>{"f1"});
    model.faq().setQuery(QStringLiteral("结尾"));
    EXPECT_TRUE(model.faq().filtered().empty()) << "past what is shown";
}

TEST_F(SupportCenterModelTest, FAQFailuresKeepWhatWasLoaded) {
    ops().contentSteps.push_back({.value = OperationsContentPage{supportCenterTestFAQs(2), "c"}});
    test::runTask(model.faq().load());
    model.faq().toggleShowAll();
    ops().contentSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    test::runTask(model.faq().loadMore());
    EXPECT_EQ(model.toast(), QString::fromStdString(OperationsFailure::message(
                                 std::make_exception_ptr(DomainError::network()), "问题加载失败")));
    EXPECT_EQ(model.faq().loadState().kind(), Kind::Loaded);

    ops().contentSteps.push_back({.error = std::make_exception_ptr(DomainError::server(500, "x"))});
    test::runTask(model.faq().load());
    EXPECT_EQ(model.faq().loadState(), LoadState::failed(QStringLiteral("问题加载失败")));
    EXPECT_EQ(model.faq().items().size(), 2u);
    EXPECT_EQ(model.faq().cursor(), "c");
    test::runTask(model.faq().loadMore());  // not while failed
    EXPECT_EQ(ops().contentCalls.size(), 3u);
}

TEST_F(SupportCenterModelTest, EmailChannelOnlyForAPlainAddress) {
    struct Case {
        std::string configured;
        std::optional<QString> address;
    };
    const std::vector<Case> cases = {
        {" \thelp@qiv.example\t ", QStringLiteral("help@qiv.example")},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"help@qiv.example?subject=x", std::nullopt},
        {"help@qiv.example?attach=/etc/passwd", std::nullopt},
        {"help@qiv.example&cc=a@b.c", std::nullopt},
        {"a@b@qiv.example", std::nullopt},
        {"help.qiv.example", std::nullopt},
        {"@qiv.example", std::nullopt},
        {"help@", std::nullopt},
        {"help me@qiv.example", std::nullopt},
        {"help@qiv.example%0Abcc", std::nullopt},
        {"help@qiv.example/x", std::nullopt},
        {"help@qiv.example#x", std::nullopt},
        {"help\x01@qiv.example", std::nullopt},
        {"help\n@qiv.example", std::nullopt},
    };
    for (const Case& c : cases) {
        configure({{AppConfig::Key::supportEmail, ConfigValue::fromString(c.configured)}});
        EXPECT_EQ(model.supportEmail(), c.address) << c.configured;
        EXPECT_EQ(model.mailURL().has_value(), c.address.has_value()) << c.configured;
        opened.clear();
        model.openEmail();
        if (c.address) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
            EXPECT_EQ(opened[0].path(), *c.address);
            EXPECT_TRUE(opened[0].query().isEmpty());
        } else {
            EXPECT_TRUE(opened.empty()) << c.configured;
        }
    }
}

TEST_F(SupportCenterModelTest, ChannelsFollowTheConfiguration) {
    EXPECT_FALSE(model.supportEmail());
    EXPECT_FALSE(model.helpCenterURL());
    configure({{AppConfig::Key::supportURL, ConfigValue::fromString("https://help.qiv.example/faq")},
               {AppConfig::Key::featureSupportChatEnabled, ConfigValue::fromBool(false)}});
    EXPECT_FALSE(model.chatEnabled());
    EXPECT_EQ(model.greetingSubtitle(), QStringLiteral("提交工单或发送邮件，客服会尽快回复"));
    ASSERT_TRUE(model.helpCenterURL());
    opens = false;
    model.openHelpCenter();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://help.qiv.example/faq")));
    EXPECT_EQ(model.toast(), QStringLiteral("该链接暂时无法打开"));

    configure({{AppConfig::Key::supportURL, ConfigValue::fromString("https://user@help.qiv.example/")}});
    EXPECT_FALSE(model.helpCenterURL());
}

TEST_F(SupportCenterModelTest, TicketPanelsAndPaging) {
    listTickets({supportCenterTestTicket("t1", "resolved"), supportCenterTestTicket("t2")}, "n");
    EXPECT_EQ(model.panel(), SupportCenterModel::Panel::tickets());
    model.tickets().open("nope");
    EXPECT_EQ(model.panel().kind, PanelKind::Tickets);
    model.tickets().open("t2");
    ASSERT_TRUE(model.tickets().current());
    EXPECT_EQ(model.tickets().current()->id, "t2");

    ops().ticketSteps.push_back(
        supportCenterTestTickets({supportCenterTestTicket("t2"), supportCenterTestTicket("t3")}));
    test::runTask(model.tickets().load(true));
    EXPECT_EQ(supportCenterTestIds(model.tickets().items()), (std::vector<std::string>{"t1", "t2", "t3"}));
    EXPECT_EQ(ops().ticketCursors.back(), "n");

    // A reload without the open ticket falls back to the list.
    ops().ticketSteps.push_back(supportCenterTestTickets({supportCenterTestTicket("t1")}));
    test::runTask(model.tickets().load(false));
    EXPECT_EQ(model.panel().kind, PanelKind::Tickets);
    model.tickets().open("t1");
    model.backToHome();
    EXPECT_EQ(model.panel().kind, PanelKind::Tickets);
    model.backToHome();
    EXPECT_EQ(model.panel().kind, PanelKind::Home);

    // A failed first page keeps the list; a failed next page is a toast.
    ops().ticketSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    test::runTask(model.tickets().load(false));
    EXPECT_EQ(model.tickets().loadState().kind(), Kind::Failed);
    EXPECT_EQ(model.tickets().items().size(), 1u);

    EXPECT_EQ(SupportTicketsModel::statusText("resolved"), QStringLiteral("已解决"));
    EXPECT_EQ(SupportTicketsModel::statusText("pending"), QStringLiteral("处理中"));
    EXPECT_EQ(SupportTicketsModel::statusText("Resolved"), QStringLiteral("等待客服回复"));
    EXPECT_EQ(SupportTicketsModel::statusText(""), QStringLiteral("等待客服回复"));
}

// A peer's message of any length costs what the longest shown one does: the
// model keeps of its text only what the conversation reads (a flood of 7 MB of
// bad bytes, each read as U+FFFD, or of "a"; the same from a further page),
// and shows it exactly as the whole text would be shown, cut note and all.
TEST_F(SupportCenterModelTest, TicketsKeepOfAMessageOnlyWhatIsShown) {
    const std::size_t flood = std::size_t(7) << 20;
    std::string replacements;
    replacements.reserve(flood * 3);
    for (std::size_t i = 0; i < flood; ++i) replacements += "\xEF\xBF\xBD";
    const std::size_t kept = boundedTextSource(replacements, SupportTicketsModel::messageBound).size();
    const std::string withinBound(kept - 1, 'b');
    const struct {
        const char* name;
        std::string text;
        bool whole;
    } cases[] = {
        {"7 MB of bad bytes", std::move(replacements), false},
        {"7 MB of a", std::string(flood, 'a'), false},
        {"as long as what is read", withinBound, true},
        {"short", "你好", true},
    };
    const auto page = [&](const std::string& prefix) {
        std::vector<OperationsTicket> items;
        for (const auto& c : cases) {
            OperationsTicket ticket = supportCenterTestTicket(prefix + c.name);
            ticket.messages.push_back({.role = OperationsTicketMessage::Role::support(), .text = c.text});
            items.push_back(std::move(ticket));
        }
        return items;
    };
    listTickets(page("first "), "n");
    ops().ticketSteps.push_back(supportCenterTestTickets(page("further ")));
    test::runTask(model.tickets().load(true));

    const auto& items = model.tickets().items();
    ASSERT_EQ(items.size(), 2 * std::size(cases));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& c = cases[i % std::size(cases)];
        SCOPED_TRACE(items[i].id);
        ASSERT_EQ(items[i].messages.size(), 1u);
        const OperationsTicketMessage& held = items[i].messages[0];
        EXPECT_LE(held.text.size(), kept);
        EXPECT_EQ(held.text.size() == c.text.size(), c.whole);
        OperationsTicketMessage whole = held;
        whole.text = c.text;
        EXPECT_EQ(SupportTicketsModel::shownMessage(held), SupportTicketsModel::shownMessage(whole));
    }
}

TEST_F(SupportCenterModelTest, ComposerClipsTitleAndTextInScalars) {
    model.composer().update(QStringLiteral("x"), std::nullopt);  // nothing open
    EXPECT_FALSE(model.composer().draft());
    model.composer().startNew();
    const QString emoji = QString::fromUtf8("👍");
    QString title;
    for (int i = 0; i < 150; ++i) title += emoji;
    model.composer().update(title, QString(3000, QLatin1Char('a')));
    ASSERT_TRUE(model.composer().draft());
    EXPECT_EQ(unicode::scalarCount(model.composer().draft()->title.toStdString()), 100u);
    EXPECT_EQ(unicode::scalarCount(model.composer().draft()->text.toStdString()), 2500u);

    // A combining accent that would cross the bound goes whole.
    model.composer().startNew();
    model.composer().update(QString(99, QLatin1Char('t')) + QString::fromUtf8("e\u0301"), std::nullopt);
    EXPECT_EQ(model.composer().draft()->title, QString(99, QLatin1Char('t')));

    model.composer().update(QStringLiteral("标题"), QStringLiteral("   "));
    test::runTask(model.composer().submit());
    EXPECT_EQ(model.composer().draft()->error, QStringLiteral("请填写标题和内容"));
    EXPECT_TRUE(ops().writeCalls.empty());
    model.composer().update(std::nullopt, std::nullopt);
    EXPECT_FALSE(model.composer().draft()->error);

    model.composer().startAppend("t1");
    test::runTask(model.composer().submit());
    EXPECT_EQ(model.composer().draft()->error, QStringLiteral("请填写内容"));
}

TEST_F(SupportCenterModelTest, RetriesCarryOneKeyAndA3912RenewsItAndReloads) {
    model.composer().startNew();
    model.composer().update(QStringLiteral("无法连接"), QStringLiteral("一直转圈"));
    ops().writeSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    test::runTask(model.composer().submit());
    ASSERT_TRUE(model.composer().draft());
    EXPECT_FALSE(model.composer().draft()->submitting);
    EXPECT_EQ(model.composer().draft()->title, QStringLiteral("无法连接"));
    EXPECT_TRUE(model.composer().draft()->error);

    // An edit after the failure is still the same message.
    model.composer().update(std::nullopt, QStringLiteral("一直转圈，重启也不行"));
    ops().writeSteps.push_back(
        {.error = std::make_exception_ptr(DomainError::business(OperationsFailure::idempotencyKeyReusedCode, "x"))});
    ops().ticketSteps.push_back(supportCenterTestTickets({supportCenterTestTicket("t9")}));
    test::runTask(model.composer().submit());
    ASSERT_EQ(ops().writeCalls.size(), 2u);
    EXPECT_EQ(ops().writeCalls[0].key, ops().writeCalls[1].key);
    EXPECT_EQ(ops().writeCalls[0].key.size(), 24u);
    ASSERT_TRUE(model.composer().draft());
    EXPECT_EQ(model.composer().draft()->error, QStringLiteral("内容与上次提交不一致，上一次提交可能已成功，请先刷新查看"));
    EXPECT_EQ(ops().ticketCursors.size(), 1u);  // the list was reloaded
    EXPECT_EQ(supportCenterTestIds(model.tickets().items()), (std::vector<std::string>{"t9"}));

    ops().writeSteps.push_back({.value = OperationsTicketWriteResult{"t10", "open"}});
    ops().ticketSteps.push_back(
        supportCenterTestTickets({supportCenterTestTicket("t10"), supportCenterTestTicket("t9")}));
    test::runTask(model.composer().submit());
    ASSERT_EQ(ops().writeCalls.size(), 3u);
    EXPECT_NE(ops().writeCalls[2].key, ops().writeCalls[1].key);
    EXPECT_EQ(ops().writeCalls[2].title, "无法连接");
    EXPECT_FALSE(model.composer().draft());
    EXPECT_FALSE(model.composer().submission());
    EXPECT_EQ(model.toast(), QStringLiteral("已提交，客服会在工单中回复"));
    EXPECT_EQ(model.tickets().items().size(), 2u);

    // A new composer makes a new key.
    model.composer().startAppend("t10");
    model.composer().update(std::nullopt, QStringLiteral("补充"));
    ops().writeSteps.push_back({.value = OperationsTicketWriteResult{"t10", "open"}});
    ops().ticketSteps.push_back(supportCenterTestTickets({supportCenterTestTicket("t10")}));
    test::runTask(model.composer().submit());
    ASSERT_EQ(ops().writeCalls.size(), 4u);
    EXPECT_NE(ops().writeCalls[3].key, ops().writeCalls[2].key);
    EXPECT_EQ(ops().writeCalls[3].ticketId, "t10");
    EXPECT_FALSE(ops().writeCalls[3].title);
}

TEST_F(SupportCenterModelTest, ReloadCodesCloseTheComposerAndReload) {
    for (const std::int64_t code : {3806, 3910, 3920}) {
        const auto error = std::make_exception_ptr(DomainError::business(code, "gone"));
        model.composer().startAppend("t1");
        model.composer().update(std::nullopt, QStringLiteral("还在吗"));
        ops().writeSteps.push_back({.error = error});
        ops().ticketSteps.push_back(supportCenterTestTickets({}));
        const std::size_t reloads = ops().ticketCursors.size();
        test::runTask(model.composer().submit());
        EXPECT_FALSE(model.composer().draft()) << code;
        EXPECT_FALSE(model.composer().submission()) << code;
        EXPECT_EQ(model.toast(),
                  QString::fromStdString(OperationsFailure::message(error, "提交失败，内容已保留，请重试")))
            << code;
        EXPECT_EQ(ops().ticketCursors.size(), reloads + 1) << code;
    }
}

TEST_F(SupportCenterModelTest, WhileSubmittingTheComposerCannotBeCancelledOrSentTwice) {
    model.composer().startNew();
    model.composer().update(QStringLiteral("题"), QStringLiteral("文"));
    OneShot<int> gate;
    ops().writeSteps.push_back({.value = OperationsTicketWriteResult{"t1", "open"}, .gate = gate});
    ops().ticketSteps.push_back(supportCenterTestTickets({supportCenterTestTicket("t1")}));
    bool done = false;
    supportCenterTestRun(model.composer().submit(), &done);
    ASSERT_TRUE(test::spinUntil([&] { return ops().writeCalls.size() == 1; }));
    EXPECT_TRUE(model.composer().draft()->submitting);
    model.composer().cancel();
    test::runTask(model.composer().submit());
    EXPECT_TRUE(model.composer().draft());
    EXPECT_EQ(ops().writeCalls.size(), 1u);
    gate.resolve(0);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_FALSE(model.composer().draft());
}

// An account change while a request runs: nothing of the old account's answer
// reaches the new account's lists, composer or toast.
TEST_F(SupportCenterModelTest, AnswersArrivingAfterResetApplyNothing) {
    OneShot<int> faqGate;
    OneShot<int> ticketGate;
    OneShot<int> writeGate;
    ops().contentSteps.push_back({.value = OperationsContentPage{supportCenterTestFAQs(3, "a"), "c"}, .gate = faqGate});
    ops().ticketSteps.push_back(supportCenterTestTickets({supportCenterTestTicket("a-ticket")}, "c"));
    ops().ticketSteps.back().gate = ticketGate;
    ops().writeSteps.push_back({.value = OperationsTicketWriteResult{"a-new", "open"}, .gate = writeGate});

    bool faqsDone = false;
    bool ticketsDone = false;
    bool submitDone = false;
    supportCenterTestRun(model.faq().load(), &faqsDone);
    supportCenterTestRun(model.openTickets(), &ticketsDone);
    model.composer().startNew();
    model.composer().update(QStringLiteral("A 的问题"), QStringLiteral("A 的内容"));
    supportCenterTestRun(model.composer().submit(), &submitDone);
    ASSERT_TRUE(test::spinUntil([&] { return ops().writeCalls.size() == 1; }));

    model.reset();
    faqGate.resolve(0);
    ticketGate.resolve(0);
    writeGate.resolve(0);
    ASSERT_TRUE(test::spinUntil([&] { return faqsDone && ticketsDone && submitDone; }));

    EXPECT_TRUE(model.faq().items().empty());
    EXPECT_EQ(model.faq().loadState().kind(), Kind::Idle);
    EXPECT_TRUE(model.faq().cursor().empty());
    EXPECT_TRUE(model.tickets().items().empty());
    EXPECT_EQ(model.tickets().loadState().kind(), Kind::Idle);
    EXPECT_EQ(model.panel().kind, PanelKind::Home);
    EXPECT_FALSE(model.composer().draft());
    EXPECT_FALSE(model.toast());
    EXPECT_EQ(ops().ticketCursors.size(), 1u);  // no reload for the old account's submission

    // The next appear() loads the new account's FAQ.
    ops().contentSteps.push_back({.value = OperationsContentPage{supportCenterTestFAQs(2, "b"), ""}});
    test::runTask(model.appear());
    EXPECT_EQ(supportCenterTestIds(model.faq().items()), (std::vector<std::string>{"b1", "b2"}));
}

}  // namespace
}  // namespace qiv
