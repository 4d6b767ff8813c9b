#include "DataKit/Repositories/BrowserAssistRepositoryImpl.h"
#include "DataKit/Repositories/OperationsRepositoryImpl.h"
#include "DataKit/tests/LocalBackendHarness.h"
#include "DomainKit/Browser/BrowserAssistUseCase.h"
#include "DomainKit/Operations/OperationsPolicy.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"
#include "SettingsFeature/Support/SupportCenterModel.h"
#include "SettingsFeature/Support/SupportChatModel.h"
#include "SettingsFeature/tests/ConsentCenterFakes.h"
#include "SettingsFeature/tests/ScriptedOperations.h"

#include "DevBackend/Fault.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qiv {
namespace {

// The support centre and the chat over the real repositories and client,
// against the development backend, signed in as a new device account.
struct SupportEndToEnd : test::DevBackendTest {
    SupportEndToEnd() {
        services.serviceCenter =
            std::make_shared<const ServiceCenterUseCase>(*operations, &OperationsPolicy::makeIdempotencyKey);
        services.tickets = std::make_shared<const SupportTicketUseCase>(*operations);
        services.syncConfig = std::make_shared<const SyncConfigUseCase>(config);
        consents.account = uid;
        services.accountID = consents.source();
        services.assist = std::make_shared<const BrowserAssistUseCase>(assist, consents.store);
    }

    // Opens a new ticket through the composer; its id.
    std::string openTicket(SupportCenterModel& model) {
        model.composer().startNew();
        model.composer().update(QStringLiteral("无法连接东京节点"), QStringLiteral("连接后网页一直打不开。"));
        test::runTask(model.composer().submit());
        EXPECT_FALSE(model.composer().draft());
        EXPECT_EQ(model.toast(), QStringLiteral("已提交，客服会在工单中回复"));
        EXPECT_EQ(model.tickets().loadState().kind(), LoadState::Kind::Loaded);
        return model.tickets().items().empty() ? std::string() : model.tickets().items().front().id;
    }

    std::shared_ptr<OperationsRepositoryImpl> operations = std::make_shared<OperationsRepositoryImpl>(client);
    BrowserAssistRepositoryImpl assist{client};
    test::ScriptedConfig config;
    test::ConsentCenterFakeWorld consents;
    SettingsServices services;
};

TEST_F(SupportEndToEnd, OpenATicketAndSeeTheAutomaticReply) {
    SupportCenterModel model(services);
    test::runTask(model.openTickets());
    ASSERT_EQ(model.tickets().loadState().kind(), LoadState::Kind::Loaded);
    EXPECT_TRUE(model.tickets().items().empty());

    const std::string id = openTicket(model);
    ASSERT_EQ(model.tickets().items().size(), 1u);
    model.tickets().open(id);
    const auto ticket = model.tickets().current();
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->title, "无法连接东京节点");
    ASSERT_EQ(ticket->messages.size(), 2u);
    EXPECT_EQ(ticket->messages[0].text, "连接后网页一直打不开。");
    EXPECT_EQ(ticket->messages[1].role, OperationsTicketMessage::Role::support());
    EXPECT_FALSE(ticket->messages[1].text.empty());
}

TEST_F(SupportEndToEnd, AppendAMessageAndSeeTheReply) {
    SupportCenterModel model(services);
    const std::string id = openTicket(model);
    model.tickets().open(id);
    model.composer().startAppend(id);
    model.composer().update(std::nullopt, QStringLiteral("换了线路也一样。"));
    test::runTask(model.composer().submit());
    ASSERT_FALSE(model.composer().draft());
    ASSERT_TRUE(model.tickets().current());  // a reply stays on its ticket
    EXPECT_EQ(model.tickets().current()->messages.back().text, "换了线路也一样。");

    ASSERT_TRUE(backend->addSupportReply(id, "请尝试切换到自动极速模式。"));
    test::runTask(model.tickets().load(false));
    const auto ticket = model.tickets().current();
    ASSERT_TRUE(ticket);
    ASSERT_EQ(ticket->messages.size(), 4u);
    EXPECT_EQ(ticket->messages.back().role, OperationsTicketMessage::Role::support());
    EXPECT_EQ(ticket->messages.back().text, "请尝试切换到自动极速模式。");
}

// The first send is written but its reply is lost; the retry carries the same
// key, so the backend answers it with the first result instead of a second ticket.
TEST_F(SupportEndToEnd, ANetworkFailureAndARetryWriteOneTicket) {
    SupportCenterModel model(services);
    backend->addFault(*devbackend::Fault::parse("writeOperationsTicket=lost,times:1"));
    model.composer().startNew();
    model.composer().update(QStringLiteral("续费问题"), QStringLiteral("续费后时间没变。"));
    test::runTask(model.composer().submit());
    ASSERT_TRUE(model.composer().draft());
    EXPECT_TRUE(model.composer().draft()->error);
    EXPECT_EQ(model.composer().draft()->title, QStringLiteral("续费问题"));

    test::runTask(model.composer().submit());
    EXPECT_FALSE(model.composer().draft());
    ASSERT_EQ(model.tickets().items().size(), 1u);
    EXPECT_EQ(model.tickets().items().front().messages.front().text, "续费后时间没变。");
}

TEST_F(SupportEndToEnd, AChatQuestionIsAnswered) {
    consents.store.perAccount[uid] = {DataSharingConsent::AI};
    DataSharingConsentCenter center(consents.store, consents.report(), consents.source(), consents.reportForAccount());
    test::runTask(center.load());
    test::ManualClock clock;
    SupportChatModel chat(services, center, clock);
    chat.setInput(QStringLiteral("连不上怎么办？"));
    test::runTask(chat.send());
    ASSERT_EQ(chat.messages().size(), 2u);
    EXPECT_EQ(chat.messages()[0].state, SupportChatModel::Message::State::Sent);
    EXPECT_EQ(chat.messages()[1].role, SupportChatModel::Message::Role::Bot);
    EXPECT_FALSE(chat.messages()[1].isFailureNotice);
    EXPECT_FALSE(chat.messages()[1].text.isEmpty());
    EXPECT_FALSE(chat.sending());
}

}  // namespace
}  // namespace qiv
