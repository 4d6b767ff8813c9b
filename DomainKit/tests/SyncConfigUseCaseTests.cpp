#include "DomainKit/Config/SyncConfigUseCase.h"
#include "DomainKit/DomainError.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>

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

}  // namespace
}  // namespace qiv
