#include "SettingsFeature/Services/SettingsServices.h"
#include "SettingsFeature/tests/ConsentCenterFakes.h"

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

TEST(SettingsServices, CarriesTheSourcesAndKeepsTheAssistRepository) {
    test::ConsentCenterFakeWorld world;
    world.store.perAccount["u1"] = {DataSharingConsent::AI};
    SettingsServicesTestConfig config;
    auto assist = std::make_shared<SettingsServicesTestAssist>();
    SettingsServicesTestAssist& repository = *assist;

    std::optional<SettingsServices> services;
    {
        SettingsDataSources sources{.operations = nullptr,
                                    .assist = std::move(assist),
                                    .config = &config,
                                    .consents = &world.store,
                                    .reportConsent = world.report(),
                                    .reportConsentForAccount = world.reportForAccount()};
        services = SettingsServices::make(
            sources, [] { return Date{}; }, std::nullopt);
    }
    // Without an account source the consent centre works without accounts.
    EXPECT_FALSE(services->accountID.has_value());
    EXPECT_EQ(services->consents, &world.store);

    // The sources are gone; the use case still reaches its repository.
    EXPECT_EQ(test::runTask((*services->assist)(BrowserAssistRequest::support("hi"), "u1")), "answer for u1");
    EXPECT_EQ(repository.calls, 1);

    test::runTask(services->reportConsentForAccount(DataSharingConsent::Voice, true, "u2"));
    test::runTask(services->reportConsent(DataSharingConsent::AI, false));
    EXPECT_EQ(world.reports, (std::vector<test::ConsentReport>{{DataSharingConsent::Voice, true, "u2"},
                                                               {DataSharingConsent::AI, false, std::nullopt}}));
}

}  // namespace
}  // namespace qiv
