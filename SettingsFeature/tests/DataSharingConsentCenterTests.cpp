#include "SettingsFeature/tests/ConsentCenterFakes.h"

#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <memory>

namespace qiv {
namespace {

using C = DataSharingConsent;
using test::consentCenterStart;
using test::ConsentReport;

class DataSharingConsentCenterTest : public ::testing::Test {
protected:
    DataSharingConsentCenterTest() {
        center = std::make_unique<DataSharingConsentCenter>(world.store, world.report(), world.source(),
                                                            world.reportForAccount());
        QObject::connect(center.get(), &DataSharingConsentCenter::revocations,
                         [this](DataSharingConsent consent) { sent.push_back(consent); });
        center->setOnRevoked([this](DataSharingConsent consent) { revokedCallbacks.push_back(consent); });
    }
    ~DataSharingConsentCenterTest() override {
        // Nothing may stay suspended when the test ends.
        world.store.gates.releaseAll();
        world.reportGates.releaseAll();
        center.reset();
    }

    // The user switches accounts: the source answers `next`, the centre resets.
    void switchAccount(std::optional<std::string> next) {
        world.account = std::move(next);
        center->resetForAccountChange();
    }

    test::ConsentCenterFakeWorld world;
    std::unique_ptr<DataSharingConsentCenter> center;
    std::vector<DataSharingConsent> sent;
    std::vector<DataSharingConsent> revokedCallbacks;
};

TEST_F(DataSharingConsentCenterTest, AConsentAlreadyStoredIsGrantedWithoutAsking) {
    world.store.perAccount["a"] = {C::AI, C::Voice};
    EXPECT_TRUE(test::runTask(center->requestConsent(C::Voice)));
    EXPECT_EQ(center->granted(), (std::set<C>{C::AI, C::Voice}));
    EXPECT_EQ(center->pendingRequest(), std::nullopt);
    EXPECT_EQ(world.store.log, std::vector<std::string>{"read:a"});
    EXPECT_TRUE(world.reports.empty());
}

TEST_F(DataSharingConsentCenterTest, TheNewestRequestWinsTheDialog) {
    std::optional<bool> first;
    std::optional<bool> second;
    consentCenterStart(first, center->requestConsent(C::AI));
    EXPECT_EQ(center->pendingRequest(), C::AI);
    consentCenterStart(second, center->requestConsent(C::Vision));
    EXPECT_EQ(first, false);
    EXPECT_EQ(center->pendingRequest(), C::Vision);

    center->answer(true);
    EXPECT_EQ(second, true);
    EXPECT_EQ(center->pendingRequest(), std::nullopt);
    EXPECT_EQ(center->granted(), std::set<C>{C::Vision});
    EXPECT_EQ(world.store.perAccount["a"], std::set<C>{C::Vision});
    EXPECT_EQ(world.reports, (std::vector<ConsentReport>{{C::Vision, true, "a"}}));
}

TEST_F(DataSharingConsentCenterTest, ADismissedDialogWritesAndReportsNothing) {
    std::optional<bool> result;
    consentCenterStart(result, center->requestConsent(C::Translation));
    center->answer(false);
    EXPECT_EQ(result, false);
    EXPECT_EQ(center->pendingRequest(), std::nullopt);
    EXPECT_EQ(world.store.log, std::vector<std::string>{"read:a"});
    EXPECT_TRUE(world.reports.empty());
    // With nothing waiting, an answer only clears the request.
    center->answer(true);
    EXPECT_EQ(center->pendingRequest(), std::nullopt);
}

TEST_F(DataSharingConsentCenterTest, AnAccountChangeClosesTheDialog) {
    world.store.perAccount["a"] = {C::Voice};
    std::optional<bool> result;
    consentCenterStart(result, center->requestConsent(C::AI));
    ASSERT_EQ(center->granted(), std::set<C>{C::Voice});
    switchAccount("b");
    EXPECT_EQ(result, false);
    EXPECT_EQ(center->pendingRequest(), std::nullopt);
    EXPECT_TRUE(center->granted().empty());
    EXPECT_FALSE(center->isGranted(C::Voice));

    world.store.perAccount["b"] = {C::Translation};
    test::runTask(center->load());
    EXPECT_EQ(center->granted(), std::set<C>{C::Translation});
}

TEST_F(DataSharingConsentCenterTest, AnAccountChangeDuringTheWriteLosesTheGrant) {
    world.store.holdWrites = true;
    std::optional<bool> result;
    consentCenterStart(result, center->requestConsent(C::AI));
    center->answer(true);
    ASSERT_EQ(world.store.gates.waiting(), 1u);
    switchAccount("b");
    world.store.gates.releaseOne();

    EXPECT_EQ(result, false);
    EXPECT_TRUE(center->granted().empty());
    EXPECT_TRUE(world.reports.empty());
    // Out of `granting`: turning it off now has nothing to revoke.
    test::runTask(center->setEnabled(C::AI, false));
    EXPECT_TRUE(sent.empty());
}

TEST_F(DataSharingConsentCenterTest, TurningOffDuringTheDialogRevokes) {
    std::optional<bool> result;
    consentCenterStart(result, center->requestConsent(C::Vision));
    test::runTask(center->setEnabled(C::Vision, false));
    EXPECT_EQ(result, false);
    EXPECT_EQ(center->pendingRequest(), std::nullopt);
    EXPECT_EQ(sent, std::vector<C>{C::Vision});
    EXPECT_EQ(revokedCallbacks, std::vector<C>{C::Vision});
    EXPECT_EQ(world.store.revokes["a"], 1);
    EXPECT_EQ(world.reports, (std::vector<ConsentReport>{{C::Vision, false, "a"}}));
}

TEST_F(DataSharingConsentCenterTest, TurningOffWhatIsNeitherGrantedNorAskedDoesNothing) {
    world.store.perAccount["a"] = {C::AI};
    test::runTask(center->load());
    test::runTask(center->setEnabled(C::Voice, false));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(revokedCallbacks.empty());
    EXPECT_TRUE(world.reports.empty());
    EXPECT_EQ(world.store.log, std::vector<std::string>{"read:a"});
}

TEST_F(DataSharingConsentCenterTest, TurningOffWhileTheGrantIsWrittenEndsOff) {
    world.store.holdWrites = true;
    std::optional<bool> result;
    consentCenterStart(result, center->requestConsent(C::Translation));
    center->answer(true);
    ASSERT_EQ(world.store.gates.waiting(), 1u);
    test::runTask(center->setEnabled(C::Translation, false));
    world.store.gates.releaseOne();

    EXPECT_EQ(result, false);
    EXPECT_FALSE(center->isGranted(C::Translation));
    EXPECT_FALSE(world.store.perAccount["a"].contains(C::Translation));
    EXPECT_EQ(world.reports, (std::vector<ConsentReport>{{C::Translation, false, "a"}}));
}

TEST_F(DataSharingConsentCenterTest, WithoutAnAccountNothingIsAskedOrChanged) {
    world.account.reset();
    world.store.accountless = {C::AI};
    EXPECT_FALSE(test::runTask(center->requestConsent(C::AI)));
    EXPECT_EQ(center->pendingRequest(), std::nullopt);
    test::runTask(center->load());
    EXPECT_TRUE(center->granted().empty());
    EXPECT_TRUE(world.store.log.empty());
}

TEST_F(DataSharingConsentCenterTest, ARevocationIsReportedForItsAccountAfterTheAccountChanged) {
    world.store.perAccount["a"] = {C::AI};
    test::runTask(center->load());
    world.store.holdRevokes = true;
    bool done = false;
    consentCenterStart(done, center->setEnabled(C::AI, false));
    ASSERT_EQ(world.store.gates.waiting(), 1u);
    EXPECT_FALSE(center->isGranted(C::AI));
    switchAccount("b");
    world.store.gates.releaseOne();

    EXPECT_TRUE(done);
    EXPECT_TRUE(world.store.perAccount["a"].empty());
    // The store dropped it for "a", so the backend hears of it for "a" alone.
    EXPECT_EQ(world.reports, (std::vector<ConsentReport>{{C::AI, false, "a"}}));
}

TEST_F(DataSharingConsentCenterTest, TheCentreGoingAnswersTheWaitingRequest) {
    std::optional<bool> result;
    consentCenterStart(result, center->requestConsent(C::AI));
    ASSERT_EQ(center->pendingRequest(), C::AI);
    center.reset();
    EXPECT_EQ(result, false);
}

TEST(DataSharingConsentCenterWithoutAccounts, UsesTheAccountlessStoreAndReports) {
    test::ConsentCenterFakeWorld world;
    DataSharingConsentCenter center(world.store, world.report(), std::nullopt, world.reportForAccount());
    std::optional<bool> result;
    consentCenterStart(result, center.requestConsent(C::Voice));
    center.answer(true);
    EXPECT_EQ(result, true);
    EXPECT_EQ(world.store.accountless, std::set<C>{C::Voice});
    EXPECT_EQ(world.store.log, (std::vector<std::string>{"read", "read", "write"}));

    // Without an account source a stale revocation stays unreported: the
    // account-less report would go to whoever is signed in now.
    world.store.holdReads = true;
    bool done = false;
    consentCenterStart(done, center.setEnabled(C::Voice, false));
    ASSERT_EQ(world.store.gates.waiting(), 1u);
    center.resetForAccountChange();
    world.store.gates.releaseOne();
    EXPECT_TRUE(done);
    EXPECT_EQ(world.reports, (std::vector<ConsentReport>{{C::Voice, true, std::nullopt}}));
}

}  // namespace
}  // namespace qiv
