#include "SettingsFeature/Services/SettingsServices.h"
#include "SettingsFeature/tests/ConsentCenterFakes.h"

#include "DomainKit/tests/OperationsFakes.h"

#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <memory>

namespace qiv {
namespace {

class SettingsServicesTestAssist final : public BrowserAssistRepository {
public:
    QCoro::Task<std::string> assist(BrowserAssistRequest, CancelToken) override {
        ++calls;
        co_return std::string("answer");
    }
    QCoro::Task<std::string> assist(BrowserAssistRequest, std::string accountId, CancelToken) override {
        ++calls;
        co_return "answer for " + accountId;
    }
    int calls = 0;
};

class SettingsServicesTestConfig final : public ConfigRepository {
public:
    QCoro::Task<AppConfig> current() override { co_return AppConfig{}; }
    QCoro::Task<AppConfig> refresh(CancelToken) override { co_return AppConfig{}; }
};

TEST(SettingsServices, CarriesTheSourcesAndKeepsTheirRepositories) {
    test::ConsentCenterFakeWorld world;
    world.store.perAccount["u1"] = {DataSharingConsent::AI};
    SettingsServicesTestConfig config;
    auto assist = std::make_shared<SettingsServicesTestAssist>();
    SettingsServicesTestAssist& repository = *assist;
    auto operations = std::make_shared<test::ScriptedOperationsRepository>();
    test::ScriptedOperationsRepository& operationsRepository = *operations;

    test::ManualClock clock;
    std::optional<SettingsServices> services;
    {
        SettingsDataSources sources{.operations = std::move(operations),
                                    .assist = std::move(assist),
                                    .config = &config,
                                    .consents = &world.store,
                                    .reportConsent = world.report(),
                                    .reportConsentForAccount = world.reportForAccount()};
        services = SettingsServices::make(sources, clock, std::nullopt);
    }
    // Without an account source the consent centre works without accounts.
    EXPECT_FALSE(services->accountID.has_value());
    EXPECT_EQ(services->consents, &world.store);

    // The sources are gone; the use case still reaches its repository.
    EXPECT_EQ(test::runTask((*services->assist)(BrowserAssistRequest::support("hi"), "u1")), "answer for u1");
    EXPECT_EQ(repository.calls, 1);

    // The three operations use cases share the one repository, and the two
    // that make keys make fresh 24-digit ones.
    test::runTask(services->serviceCenter->markRead(OperationsContent{.id = "n1"}));
    test::runTask(services->invite->claim());
    test::runTask(services->tickets->submit(std::make_shared<TicketSubmission>(), std::string("标题"), "内容"));
    ASSERT_EQ(operationsRepository.readCalls.size(), 1u);
    ASSERT_EQ(operationsRepository.claimKeys.size(), 1u);
    ASSERT_EQ(operationsRepository.writes.size(), 1u);
    EXPECT_EQ(operationsRepository.readCalls[0].second.size(), 24u);
    EXPECT_NE(operationsRepository.readCalls[0].second, operationsRepository.claimKeys[0]);

    test::runTask(services->reportConsentForAccount(DataSharingConsent::Voice, true, "u2"));
    test::runTask(services->reportConsent(DataSharingConsent::AI, false));
    EXPECT_EQ(world.reports, (std::vector<test::ConsentReport>{{DataSharingConsent::Voice, true, "u2"},
                                                               {DataSharingConsent::AI, false, std::nullopt}}));
}

}  // namespace
}  // namespace qiv
