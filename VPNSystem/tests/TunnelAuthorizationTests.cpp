#include "CoreKit/InMemoryKeyValueStore.h"
#include "TestSupport/RunTask.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"
#include "VPNSystem/Authorization/TunnelAuthorization.h"
#include "VPNSystem/Manager/TunnelManagerError.h"

#include <gtest/gtest.h>

#include <deque>

namespace qiv {
namespace {

using nlohmann::json;
using test::runTask;
using test::spinUntil;
using Approval = TunnelProgramApproval;

const TunnelProgramVersion tunnelAuthorizationEmbedded{"112", "1.4.0"};
const TunnelProgramRecord enabledCurrent{tunnelAuthorizationEmbedded, true, false, false};
const TunnelProgramRecord enabledOld{{"100", "1.3.0"}, true, false, false};

// The system's side of the tunnel program: queries answer from a script; an
// activation waits until the test ends it (or its token is cancelled).
class ScriptedExtensions final : public TunnelProgramControlling {
public:
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override {
        ++queries;
        if (holdQuery) {
            OneShot<bool> go(false);
            heldQuery = go;
            co_await go;
        }
        auto answer = records;  // a copy: QCoro's co_return moves from a named member
        co_return answer;
    }
    QCoro::Task<Approval> activate(std::function<void(Approval)> onStateChange, CancelToken token) override {
        ++activations;
        report = std::move(onStateChange);
        OneShot<Approval> end(Approval::awaitingApproval());
        ending = end;
        co_return co_await end.wait(token);
    }

    std::optional<std::vector<TunnelProgramRecord>> records = std::vector<TunnelProgramRecord>{enabledCurrent};
    int queries = 0;
    int activations = 0;
    bool holdQuery = false;
    std::optional<OneShot<bool>> heldQuery;
    std::function<void(Approval)> report;
    std::optional<OneShot<Approval>> ending;
};

class FakeHandle final : public TunnelManagerHandle {
public:
    explicit FakeHandle(std::optional<json> configuration) : configuration_(std::move(configuration)) {}
    std::optional<json> providerConfiguration() const override { return configuration_; }
    std::shared_ptr<TunnelSessionControlling> session() const override { return nullptr; }

private:
    std::optional<json> configuration_;
};

class ScriptedManagers final : public TunnelManagerStoring {
public:
    QCoro::Task<std::shared_ptr<TunnelManagerHandle>> loadOwn() override {
        if (loadFails) throw TunnelManagerError(TunnelManagerError::ConfigurationReadWriteFailed, "读不到");
        auto handle = saved;  // a copy, as above
        co_return handle;
    }
    QCoro::Task<std::shared_ptr<TunnelManagerHandle>> save(std::optional<std::string> serverAddress,
                                                           json providerConfiguration) override {
        if (saveFails) throw TunnelManagerError(TunnelManagerError::ConfigurationStale, "过期");
        saves.emplace_back(serverAddress, providerConfiguration);
        auto handle = std::make_shared<FakeHandle>(providerConfiguration);
        saved = handle;
        co_return handle;
    }

    std::shared_ptr<TunnelManagerHandle> saved;
    bool loadFails = false;
    bool saveFails = false;
    std::vector<std::pair<std::optional<std::string>, json>> saves;
};

class ScriptedDelivery final : public TunnelConfigDelivering {
public:
    QCoro::Task<TunnelConfigDeliveryResult> store(Bytes) override { co_return TunnelConfigDeliveryResult::stored(); }
    QCoro::Task<bool> clear() override {
        ++clears;
        const bool answer = confirms;
        co_return answer;
    }
    bool confirms = true;
    int clears = 0;
};

struct Fixture {
    ScriptedExtensions programControl;
    ScriptedManagers managers;
    std::shared_ptr<ScriptedDelivery> delivery = std::make_shared<ScriptedDelivery>();
    InMemoryKeyValueStore settings;
    SettingsPendingClearFlag pendingClear{settings};
    TunnelOperationGate gate;
    std::unique_ptr<TunnelAuthorization> authorization = make(delivery);

    std::unique_ptr<TunnelAuthorization> make(std::shared_ptr<TunnelConfigDelivering> route) {
        return std::make_unique<TunnelAuthorization>(TunnelAuthorization::Collaborators{
            programControl, managers, std::move(route), pendingClear, tunnelAuthorizationEmbedded, gate});
    }
};

TunnelAuthorizationStatus status(Approval approval, bool installed) {
    return {std::move(approval), installed};
}

// Everything the stream holds right now.
std::vector<TunnelAuthorizationStatus> drain(const AsyncStream<TunnelAuthorizationStatus>& stream, std::size_t count) {
    std::vector<TunnelAuthorizationStatus> got;
    while (got.size() < count) got.push_back(*runTask(stream.next()));
    return got;
}

TEST(TunnelAuthorization, ANewStreamStartsWithTheHeldStateAndTheRefreshFollows) {
    Fixture f;
    f.managers.saved = std::make_shared<FakeHandle>(std::nullopt);
    auto stream = f.authorization->authorizationUpdates();
    EXPECT_EQ(drain(stream, 3), (std::vector<TunnelAuthorizationStatus>{
                                    status(Approval::unknown(), false),   // held at subscription
                                    status(Approval::approved(), false),  // the refreshed approval, old flag
                                    status(Approval::approved(), true),   // then the installed flag
                                }));
    stream.cancel();
}

TEST(TunnelAuthorization, ALoadThatFailsCountsAsNotInstalledWithoutAnError) {
    Fixture f;
    f.managers.loadFails = true;
    EXPECT_EQ(runTask(f.authorization->authorizationStatus()), status(Approval::approved(), false));
    EXPECT_FALSE(runTask(f.authorization->hasPermission()));
    f.managers.loadFails = false;
    f.managers.saved = std::make_shared<FakeHandle>(std::nullopt);
    EXPECT_TRUE(runTask(f.authorization->hasPermission()));
}

TEST(TunnelAuthorization, AQueryWithoutAnswerChangesNothing) {
    Fixture f;
    f.programControl.records = std::vector<TunnelProgramRecord>{enabledOld};
    (void)runTask(f.authorization->authorizationStatus());
    EXPECT_TRUE(f.authorization->needsReplacement());
    f.programControl.records = std::nullopt;
    EXPECT_EQ(runTask(f.authorization->authorizationStatus()).tunnelProgram, Approval::approved());
    EXPECT_TRUE(f.authorization->needsReplacement());
}

TEST(TunnelAuthorization, ARefreshDuringAnActivationPublishesNothingAndLeavesTheReplacementDecisionAlone) {
    Fixture f;
    f.programControl.records = std::vector<TunnelProgramRecord>{enabledOld};
    (void)runTask(f.authorization->authorizationStatus());
    ASSERT_TRUE(f.authorization->needsReplacement());

    // A refresh that is already querying when the activation starts...
    f.programControl.holdQuery = true;
    f.programControl.records = std::vector<TunnelProgramRecord>{};
    std::optional<TunnelAuthorizationStatus> refreshed;
    auto refresh = [&]() -> QCoro::Task<void> { refreshed = co_await f.authorization->authorizationStatus(); };
    auto refreshing = refresh();
    ASSERT_TRUE(f.programControl.heldQuery);
    bool replaced = false;
    auto replace = [&]() -> QCoro::Task<void> {
        co_await f.authorization->replaceOutdatedExtensionIfNeeded();
        replaced = true;
    };
    auto replacing = replace();
    ASSERT_TRUE(f.programControl.ending);
    auto stream = f.authorization->authorizationUpdates();
    EXPECT_EQ(*runTask(stream.next()), status(Approval::awaitingApproval(), false));
    f.programControl.heldQuery->resolve(true);  // ...finishes during it: notInstalled must not be taken
    ASSERT_TRUE(spinUntil([&] { return refreshed.has_value(); }));
    EXPECT_EQ(refreshed->tunnelProgram, Approval::awaitingApproval());
    EXPECT_TRUE(f.authorization->needsReplacement());
    f.programControl.holdQuery = false;

    f.programControl.report(Approval::awaitingApproval());
    f.programControl.ending->resolve(Approval::approved());
    ASSERT_TRUE(spinUntil([&] { return replaced; }));
    EXPECT_FALSE(f.authorization->needsReplacement()) << "an approved activation ends the replacement";
    EXPECT_EQ(f.authorization->current().tunnelProgram, Approval::approved());
    stream.cancel();
}

TEST(TunnelAuthorization, ARebootStaysUntilAQueryReportsTheProgramApproved) {
    Fixture f;
    bool failed = false;
    auto request = [&]() -> QCoro::Task<void> {
        try {
            co_await f.authorization->requestPermission();
        } catch (const DomainError& error) {
            failed = error.detail() == "需要重启电脑后才能完成隧道程序安装";
        }
    };
    auto requesting = request();
    ASSERT_TRUE(f.programControl.ending);
    f.programControl.ending->resolve(Approval::requiresReboot());
    ASSERT_TRUE(spinUntil([&] { return failed; }));
    const struct {
        std::vector<TunnelProgramRecord> records;
        Approval expected;
    } steps[] = {
        {{}, Approval::requiresReboot()},
        {{{tunnelAuthorizationEmbedded, false, true, false}}, Approval::requiresReboot()},
        {{enabledCurrent}, Approval::approved()},
        {{}, Approval::notInstalled()},
    };
    for (const auto& step : steps) {
        f.programControl.records = step.records;
        EXPECT_EQ(runTask(f.authorization->authorizationStatus()).tunnelProgram, step.expected);
    }
}

TEST(TunnelAuthorization, PermissionWithAnApprovedProgramOnlyInstallsTheConfiguration) {
    Fixture f;
    (void)runTask(f.authorization->authorizationStatus());
    ASSERT_EQ(f.authorization->current().tunnelProgram, Approval::approved());
    const TunnelProviderMeta meta(2, "cfg-1", std::string(64, 'a'));
    f.managers.saved = std::make_shared<FakeHandle>(json{{TunnelProviderMeta::key, meta.dictionary()}, {"other", 1}});
    runTask(f.authorization->requestPermission());
    EXPECT_EQ(f.programControl.activations, 0);
    ASSERT_EQ(f.managers.saves.size(), 1u);
    EXPECT_EQ(f.managers.saves[0].first, std::nullopt) << "no server address";
    EXPECT_EQ(f.managers.saves[0].second, TunnelProviderMeta::providerConfiguration(
                                              json{{TunnelProviderMeta::key, meta.dictionary()}}, std::nullopt))
        << "the stored record is carried over, alone";
    EXPECT_EQ(f.authorization->cachedManager(), f.managers.saved);
    EXPECT_TRUE(f.authorization->current().isComplete());
}

TEST(TunnelAuthorization, PermissionOnAFreshSystemActivatesThenWritesARecordWithoutId) {
    Fixture f;
    auto stream = f.authorization->authorizationUpdates();
    (void)drain(stream, 3);
    bool done = false;
    auto request = [&]() -> QCoro::Task<void> {
        co_await f.authorization->requestPermission();
        done = true;
    };
    f.programControl.records = std::vector<TunnelProgramRecord>{};
    (void)runTask(f.authorization->authorizationStatus());
    (void)drain(stream, 2);
    auto requesting = request();
    f.programControl.report(Approval::awaitingApproval());
    f.programControl.ending->resolve(Approval::approved());
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(f.managers.saves.at(0).second, TunnelProviderMeta::providerConfiguration(std::nullopt, std::nullopt));
    EXPECT_EQ(drain(stream, 4), (std::vector<TunnelAuthorizationStatus>{
                                    status(Approval::awaitingApproval(), false),  // activation begins
                                    status(Approval::awaitingApproval(), false),  // the system reports it
                                    status(Approval::approved(), false),          // the activation ends
                                    status(Approval::approved(), true),           // the configuration is saved
                                }));
    stream.cancel();
}

TEST(TunnelAuthorization, ActivationOutcomesBecomeTheUsersErrors) {
    const struct {
        Approval end;
        bool replacing;
        DomainError::Kind kind;
        std::string detail;
    } cases[] = {
        {Approval::awaitingApproval(), false, DomainError::Kind::VpnPermissionDenied, ""},
        {Approval::notInstalled(), true, DomainError::Kind::VpnPermissionDenied, ""},
        {Approval::failed("需要授权"), false, DomainError::Kind::VpnConfigurationFailed, "隧道程序未能启用：需要授权"},
        {Approval::failed("需要授权"), true, DomainError::Kind::VpnConfigurationFailed, "隧道程序更新失败：需要授权"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.programControl.records = std::vector<TunnelProgramRecord>{c.replacing ? enabledOld : TunnelProgramRecord{}};
        (void)runTask(f.authorization->authorizationStatus());
        std::optional<DomainError> error;
        auto attempt = [&]() -> QCoro::Task<void> {
            try {
                if (c.replacing)
                    co_await f.authorization->replaceOutdatedExtensionIfNeeded();
                else
                    co_await f.authorization->requestPermission();
            } catch (const DomainError& e) {
                error = e;
            }
        };
        auto attempting = attempt();
        ASSERT_TRUE(f.programControl.ending);
        f.programControl.ending->resolve(c.end);
        ASSERT_TRUE(spinUntil([&] { return error.has_value(); }));
        EXPECT_EQ(error->kind(), c.kind);
        if (!c.detail.empty()) EXPECT_EQ(error->detail(), c.detail);
        EXPECT_EQ(f.authorization->current().tunnelProgram, c.end) << "what the system last reported stays";
        EXPECT_TRUE(f.managers.saves.empty());
    }
}

TEST(TunnelAuthorization, CancellingTheCallerEndsAnUnansweredActivation) {
    Fixture f;
    f.programControl.records = std::vector<TunnelProgramRecord>{};
    (void)runTask(f.authorization->authorizationStatus());
    CancelSource cancel;
    bool cancelled = false;
    auto request = [&]() -> QCoro::Task<void> {
        try {
            co_await f.authorization->requestPermission(cancel.token());
        } catch (const CancelledError&) {
            cancelled = true;
        }
    };
    auto requesting = request();
    ASSERT_TRUE(f.programControl.ending);
    cancel.cancel();  // the user never answers; a quit must not hang on it
    ASSERT_TRUE(spinUntil([&] { return cancelled; }));
    EXPECT_EQ(f.authorization->current().tunnelProgram, Approval::awaitingApproval());
    f.programControl.records = std::vector<TunnelProgramRecord>{enabledCurrent};
    EXPECT_EQ(runTask(f.authorization->authorizationStatus()).tunnelProgram, Approval::approved())
        << "the activation no longer holds refreshes back";
}

TEST(TunnelAuthorization, ManagementFailuresOfAPermissionRequestAreMapped) {
    Fixture f;
    (void)runTask(f.authorization->authorizationStatus());
    f.managers.loadFails = true;
    try {
        runTask(f.authorization->requestPermission());
        FAIL() << "a failed load must fail the request";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::VpnPermissionDenied);
    }
    f.managers.loadFails = false;
    f.managers.saveFails = true;
    try {
        runTask(f.authorization->requestPermission());
        FAIL() << "a failed save must fail the request";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.detail(), "VPN 配置已变更，请重试");
    }
    EXPECT_FALSE(f.authorization->current().vpnConfigurationInstalled);
}

TEST(TunnelAuthorization, NoReplacementWithoutADifferingVersion) {
    Fixture f;
    (void)runTask(f.authorization->authorizationStatus());
    runTask(f.authorization->replaceOutdatedExtensionIfNeeded());
    EXPECT_EQ(f.programControl.activations, 0);
}

TEST(TunnelAuthorization, APendingClearIsRetriedOnSubscriptionAndTakenDownOnlyWhenConfirmed) {
    const struct {
        const char* name;
        bool route;
        bool confirms;
        bool stillPending;
        int clears;
    } cases[] = {
        {"no configuration service", false, true, true, 0},
        {"confirmed", true, true, false, 1},
        {"not confirmed", true, false, true, 1},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.delivery->confirms = c.confirms;
        auto authorization = f.make(c.route ? f.delivery : nullptr);
        f.pendingClear.set(true);
        auto stream = authorization->authorizationUpdates();
        auto drained = [&]() -> QCoro::Task<void> {
            co_await f.gate.enqueue([](CancelToken) -> QCoro::Task<void> { co_return; }).join();
        };
        runTask(drained());
        EXPECT_EQ(f.pendingClear.isPending(), c.stillPending) << c.name;
        EXPECT_EQ(f.delivery->clears, c.clears) << c.name;
        (void)drain(stream, 3);
        stream.cancel();
    }
    Fixture quiet;
    auto stream = quiet.authorization->authorizationUpdates();
    runTask(quiet.gate.enqueue([](CancelToken) -> QCoro::Task<void> { co_return; }).join());
    EXPECT_EQ(quiet.delivery->clears, 0) << "nothing pending, nothing cleared";
    (void)drain(stream, 3);
}

TEST(TunnelAuthorization, AnEndedSubscriptionGetsNoMorePublications) {
    Fixture f;
    auto kept = f.authorization->authorizationUpdates();
    auto ended = f.authorization->authorizationUpdates();
    ended.cancel();
    (void)runTask(f.authorization->authorizationStatus());
    EXPECT_EQ(*runTask(kept.next()), status(Approval::unknown(), false));
    EXPECT_TRUE(ended.isTerminated());
    EXPECT_EQ(runTask(ended.next()), std::nullopt);
    kept.cancel();
}

}  // namespace
}  // namespace qiv
