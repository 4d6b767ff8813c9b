#include "DataKit/tests/LocalBackendHarness.h"

#include "DataKit/Repositories/OperationsRepositoryImpl.h"
#include "SettingsFeature/About/AboutModel.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

class AboutDiagnosticsEndToEndConfig final : public ConfigRepository {
public:
    QCoro::Task<AppConfig> current() override { co_return AppConfig::defaults(); }
    QCoro::Task<AppConfig> refresh(CancelToken) override { co_return AppConfig::defaults(); }
};

// The about model's diagnostics upload through the real client and the
// operations repository to the development backend, which answers a
// repeated idempotency key with its first reply.
struct AboutDiagnosticsEndToEnd : ::testing::Test {
    test::DevBackendClient server;
    OperationsRepositoryImpl operations{server.client};
    AboutDiagnosticsEndToEndConfig config;
    test::ManualClock clock{Date{}};
    int ticketsShown = 0;
    std::unique_ptr<AboutModel> model;

    AboutDiagnosticsEndToEnd() {
        SettingsServices services;
        services.syncConfig = std::make_shared<const SyncConfigUseCase>(config);
        services.tickets = std::make_shared<const SupportTicketUseCase>(operations);
        services.clock = &clock;
        model = std::make_unique<AboutModel>(services, QStringLiteral("1.4.0"), QStringLiteral("120"),
                                             QStringLiteral("Debian 12"));
        model->setShowTickets([this] { ++ticketsShown; });
        model->setDiagnosticsSnapshot([] { return DiagnosticsSnapshot{"idle", true, std::nullopt}; });
    }

    std::vector<OperationsTicket> diagnosticsTickets() {
        std::vector<OperationsTicket> found;
        for (auto& ticket : test::runTask(operations.tickets("")).items) {
            if (ticket.title == "应用诊断报告") found.push_back(std::move(ticket));
        }
        return found;
    }

    std::vector<std::string> ticketWriteKeys() {
        std::vector<std::string> keys;
        for (const auto& request : server.backend->requests()) {
            if (request.method == "POST" && request.path == "/app/v1/operations/tickets") {
                keys.push_back(request.header("Idempotency-Key").value_or(""));
            }
        }
        return keys;
    }
};

TEST_F(AboutDiagnosticsEndToEnd, ARetryAfterALostReplyFilesOneTicket) {
    // The backend files the ticket, then a gateway loses its answer.
    server.backend->addFault({"writeOperationsTicket", devbackend::Fault::Kind::Lost, 0, 1});
    model->requestDiagnostics();
    const QString report = model->prompt()->text;

    test::runTask(model->submitDiagnostics());
    ASSERT_TRUE(model->toast());
    EXPECT_NE(model->toast(), QStringLiteral("诊断已提交，可在「我的工单」查看处理进度"));
    EXPECT_TRUE(model->prompt()) << "kept for the retry";
    EXPECT_EQ(diagnosticsTickets().size(), 1u) << "the first send did reach the backend";

    test::runTask(model->submitDiagnostics());
    EXPECT_EQ(model->toast(), QStringLiteral("诊断已提交，可在「我的工单」查看处理进度"));
    EXPECT_EQ(model->prompt(), std::nullopt);
    EXPECT_EQ(ticketsShown, 1);

    const auto tickets = diagnosticsTickets();
    ASSERT_EQ(tickets.size(), 1u) << "the retry was recognised by its key";
    ASSERT_FALSE(tickets[0].messages.empty());
    EXPECT_EQ(QString::fromStdString(tickets[0].messages[0].text), report);
    const auto keys = ticketWriteKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], keys[1]);

    // A new prompt is a new ticket.
    model->requestDiagnostics();
    test::runTask(model->submitDiagnostics());
    EXPECT_EQ(diagnosticsTickets().size(), 2u);
    EXPECT_NE(ticketWriteKeys().back(), keys[0]);
}

}  // namespace
}  // namespace qiv
