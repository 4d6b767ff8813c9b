#include "DomainKit/Config/SyncConfigUseCase.h"
#include "DomainKit/DomainError.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>

namespace qiv {
namespace {

using test::runTask;

// Holds a configuration; its refresh does what the test says.
struct ScriptedConfigRepository final : ConfigRepository {
    AppConfig held = AppConfig::resolved({{"k", ConfigValue::fromInt(1)}}, "held", 300);
    std::function<AppConfig()> onRefresh;
    int refreshes = 0;

    // A copy: co_return of a member would move out of it.
    QCoro::Task<AppConfig> current() override { co_return AppConfig(held); }
    QCoro::Task<AppConfig> refresh(CancelToken) override {
        ++refreshes;
        co_return onRefresh();
    }
};

const AppConfig fresh = AppConfig::resolved({{"k", ConfigValue::fromInt(2)}}, "fresh", 600);

enum class SyncConfigUseCaseOutcome { Fresh, Held, Network, Cancelled };

SyncConfigUseCaseOutcome outcomeOf(QCoro::Task<AppConfig> task, const AppConfig& held) {
    try {
        const AppConfig config = runTask(std::move(task));
        if (config == fresh) return SyncConfigUseCaseOutcome::Fresh;
        EXPECT_EQ(config, held);
        return SyncConfigUseCaseOutcome::Held;
    } catch (const CancelledError&) {
        return SyncConfigUseCaseOutcome::Cancelled;
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::Network);
        return SyncConfigUseCaseOutcome::Network;
    }
}

// What each operation gives for each refresh outcome; "cancelled token" is a
// network failure while the caller's token is cancelled.
TEST(SyncConfigUseCase, FallsBackToTheHeldConfigurationAsEachOperationSays) {
    enum class Refresh { Succeeds, Network, Cancelled, CancelledToken };
    struct Case {
        const char* name;
        Refresh refresh;
        SyncConfigUseCaseOutcome call, sync, reporting;
    };
    const Case cases[] = {
        {"success", Refresh::Succeeds, SyncConfigUseCaseOutcome::Fresh, SyncConfigUseCaseOutcome::Fresh,
         SyncConfigUseCaseOutcome::Fresh},
        {"network", Refresh::Network, SyncConfigUseCaseOutcome::Held, SyncConfigUseCaseOutcome::Held,
         SyncConfigUseCaseOutcome::Network},
        {"cancelled refresh", Refresh::Cancelled, SyncConfigUseCaseOutcome::Held, SyncConfigUseCaseOutcome::Cancelled,
         SyncConfigUseCaseOutcome::Cancelled},
        {"cancelled token", Refresh::CancelledToken, SyncConfigUseCaseOutcome::Held,
         SyncConfigUseCaseOutcome::Cancelled, SyncConfigUseCaseOutcome::Network},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConfigRepository repository;
        repository.onRefresh = [&]() -> AppConfig {
            switch (c.refresh) {
                case Refresh::Succeeds: return fresh;
                case Refresh::Cancelled: throw CancelledError();
                default: throw DomainError::network();
            }
        };
        CancelSource source;
        if (c.refresh == Refresh::CancelledToken) source.cancel();
        const SyncConfigUseCase useCase(repository);
        EXPECT_EQ(outcomeOf(useCase(source.token()), repository.held), c.call);
        EXPECT_EQ(outcomeOf(useCase.sync(source.token()), repository.held), c.sync);
        EXPECT_EQ(outcomeOf(useCase.refreshReportingErrors(source.token()), repository.held), c.reporting);
        EXPECT_EQ(runTask(useCase.current()), repository.held);
        EXPECT_EQ(repository.refreshes, 3) << "current() does not refresh";
    }
}

// Its refresh waits on the manual clock, then fails as the test says; it
// counts what is asked of it.
struct SyncConfigGatedRepository final : ConfigRepository {
    test::ManualClock& clock;
    std::exception_ptr failure;
    int reads = 0;

    explicit SyncConfigGatedRepository(test::ManualClock& c) : clock(c) {}

    QCoro::Task<AppConfig> current() override {
        ++reads;
        co_return AppConfig::defaults();
    }
    QCoro::Task<AppConfig> refresh(CancelToken) override {
        co_await clock.sleep(std::chrono::seconds(1));
        std::rethrow_exception(failure);
    }
};

// The owner of a use case goes (here: the use case itself) while its refresh
// waits; the refresh then fails. Reading the held configuration would go
// through the dead use case: the call ends in a cancellation instead, and the
// repository is asked nothing more.
TEST(SyncConfigUseCase, AUseCaseGoneWhileItsRefreshWaitsAsksNothingMore) {
    using Call = QCoro::Task<AppConfig> (*)(const SyncConfigUseCase&);
    const struct {
        const char* name;
        Call call;
        std::exception_ptr failure;
    } rows[] = {
        {"refresh, network", [](const SyncConfigUseCase& u) { return u(); }, std::make_exception_ptr(DomainError::network())},
        {"refresh, cancelled", [](const SyncConfigUseCase& u) { return u(); }, std::make_exception_ptr(CancelledError())},
        {"sync, network", [](const SyncConfigUseCase& u) { return u.sync(); }, std::make_exception_ptr(DomainError::network())},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::ManualClock clock;
        SyncConfigGatedRepository repository(clock);
        repository.failure = row.failure;
        auto useCase = std::make_unique<SyncConfigUseCase>(repository);
        auto done = std::make_shared<std::optional<SyncConfigUseCaseOutcome>>();
        using Recorded = std::shared_ptr<std::optional<SyncConfigUseCaseOutcome>>;
        auto record = [](QCoro::Task<AppConfig> task, Recorded out) -> QCoro::Task<void> {
            try {
                (void)co_await std::move(task);
                *out = SyncConfigUseCaseOutcome::Held;
            } catch (const CancelledError&) {
                *out = SyncConfigUseCaseOutcome::Cancelled;
            }
        };
        (void)record(row.call(*useCase), done);
        ASSERT_EQ(clock.pendingSleepers(), 1u);
        useCase.reset();
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(test::spinUntil([&] { return done->has_value(); }));
        EXPECT_EQ(**done, SyncConfigUseCaseOutcome::Cancelled);
        EXPECT_EQ(repository.reads, 0);
    }
}

}  // namespace
}  // namespace qiv
