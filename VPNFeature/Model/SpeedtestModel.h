#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "VPNFeature/Presentation/SpeedtestDisplay.h"
#include "VPNFeature/State/SpeedtestModelState.h"
#include "VPNFeature/State/SpeedtestServices.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QTimeZone>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace qiv {

// The speed test behind its page: starts, follows, stops and remembers one
// test at a time against the servers the backend lists for the current line,
// keeps the last ten results and offers the servers to choose from.
//
// Main thread. A test runs as one spawned task whose token reaches the
// repository and the runner; its progress passes through an unbounded stream
// to a consumer on the main thread, which the run awaits before it handles
// the outcome. Each run carries the `generation` it began with and each
// reset raises `epoch`: whatever an older run or a request made before a
// reset brings back is dropped, and a cancelled run never writes.
class SpeedtestModel final : public QObject {
    Q_OBJECT

public:
    using Phase = SpeedtestPhase;
    using State = SpeedtestModelState;

    static constexpr std::size_t maxHistory = 10;
    static constexpr std::size_t maxServerOptions = 8;
    static constexpr std::int64_t defaultMaxBytes = SpeedtestDisplay::defaultMaxBytes;
    // After an empty or failed server-list answer, on the monotonic clock.
    static constexpr Nanoseconds serverOptionsCooldown = std::chrono::seconds(300);
    // How often the history's time labels are worded again while the page shows.
    static constexpr Nanoseconds historyAgingInterval = std::chrono::seconds(30);

    // The clock's wall time dates the history, its monotonic time times the
    // cooldown; `sleeper` waits on it. Both must outlive the model.
    SpeedtestModel(SpeedtestServices services, const Clock& clock, Sleeper& sleeper, QObject* parent = nullptr);
    ~SpeedtestModel() override;

    const State& state() const { return state_.get(); }
    const SpeedtestServices& services() const { return services_; }

    // ---- settable
    // Called each time a test begins or server options load, and by the
    // page's server line. Default: disconnected.
    void setContext(std::function<SpeedtestContext()> context);
    SpeedtestContext context() const { return context_(); }
    Date now() const { return clock_.now(); }
    // The zone the history's times are worded in. Default: the system's.
    void setTimeZone(QTimeZone timeZone) { timeZone_ = std::move(timeZone); }
    const QTimeZone& timeZone() const { return timeZone_; }

    // ---- operations
    bool isRunning() const { return state().phase == Phase::Running; }
    // The page is shown: watches the network and reads the stored history once.
    QCoro::Task<void> appear();
    // The page is gone: stops a running test ("测速已停止") and the watcher.
    void disappear();
    // The main button: stops a running test, otherwise starts one.
    void primaryAction();
    // Unless a test runs or starts, or the clear confirmation shows.
    QCoro::Task<void> start();
    void cancel();
    // The line changed under a running test.
    void interruptForEnvironmentChange();
    // Back to idle; `clearHistory` also empties the history and its store.
    void reset(bool clearHistory);
    // Fills the server options from the backend while they are empty.
    QCoro::Task<void> loadServerOptions();
    // None: the runner chooses. Ignored while a test runs.
    void chooseServer(std::optional<std::string> id);
    void requestClearHistory();
    void cancelClearHistory();
    void confirmClearHistory();

    // ---- derived, for the page
    std::optional<SpeedtestHistoryEntry> latest() const { return SpeedtestDisplay::latest(state()); }
    std::vector<SpeedtestMetric> metrics() const { return SpeedtestDisplay::metrics(state()); }
    double readingMbps() const { return SpeedtestDisplay::readingMbps(state()); }
    bool readoutIsActive() const { return SpeedtestDisplay::readoutIsActive(state()); }
    std::optional<double> needleMbps() const { return SpeedtestDisplay::needleMbps(state()); }
    QString gaugeEndLabel() const { return SpeedtestDisplay::gaugeEndLabel(state()); }
    QString statusText() const { return SpeedtestDisplay::statusText(state()); }
    SpeedtestTone statusTone() const { return SpeedtestDisplay::statusTone(state()); }
    QString buttonTitle() const { return SpeedtestDisplay::buttonTitle(state()); }
    bool buttonIsStop() const { return SpeedtestDisplay::buttonIsStop(state()); }
    bool canChangeServer() const { return SpeedtestDisplay::canChangeServer(state()); }
    std::optional<SpeedtestServerOption> displayedServer() const { return SpeedtestDisplay::displayedServer(state()); }
    QString serverTitle() const { return SpeedtestDisplay::serverTitle(state()); }
    QString serverSubtitle() const { return SpeedtestDisplay::serverSubtitle(context()); }
    QString budgetTip() const { return SpeedtestDisplay::budgetTip(state()); }
    std::vector<SpeedtestHistoryRow> historyRows(Date at) const {
        return SpeedtestDisplay::historyRows(state(), at, timeZone_);
    }
    // At the model's clock.
    std::vector<SpeedtestHistoryRow> historyRows() const { return historyRows(now()); }

    // ---- plain fields, for tests
    bool hasTask() const { return task_.has_value(); }
    bool hasNetworkWatcher() const { return networkTask_.has_value(); }
    bool isStarting() const { return starting_; }
    bool historyLoaded() const { return historyLoaded_; }
    std::int64_t generation() const { return generation_; }
    std::int64_t epoch() const { return epoch_; }

Q_SIGNALS:
    // Every real change of the published state.
    void changed();
    // Every 30 seconds on the injected clock between appear() and disappear():
    // the history's "刚刚", "今天" and "昨天" labels may read differently.
    void historyAged();

private:
    using Watch = LifetimeGuard::Watch;

    template <class Change>
    void mutate(Change change) {
        state_.mutate(change);
    }
    QCoro::Task<void> begin();
    QCoro::Task<void> run(Watch alive, std::shared_ptr<SpeedtestRepository> repository,
                          std::shared_ptr<const SpeedtestRunner> runner, SpeedtestContext context, std::int64_t token,
                          std::optional<std::string> preferred, CancelToken cancel);
    void stop(const QString& message);
    void remember(const SpeedtestServerList& list);
    void apply(const SpeedtestProgress& report, std::int64_t token, const std::vector<SpeedtestServer>& servers);
    void finish(std::int64_t token, Phase phase, const QString& message);
    QCoro::Task<void> complete(SpeedtestResult result, std::int64_t token, std::vector<SpeedtestServer> servers,
                               bool viaVPN);
    void clearStoredHistory();
    QCoro::Task<void> ageHistory(CancelToken token);

    SpeedtestServices services_;
    AnnouncedState<State> state_;
    std::function<SpeedtestContext()> context_;
    const Clock& clock_;
    Sleeper& sleeper_;
    QTimeZone timeZone_;
    std::optional<TaskHandle> task_;
    std::optional<TaskHandle> networkTask_;
    // The watcher's stream, let go when the watch ends: its source keeps it
    // until then, and a task cancelled before it ran never reads it.
    std::optional<SpeedtestServices::NetworkChanges> networkChanges_;
    std::optional<TaskHandle> agingTask_;
    bool starting_ = false;
    std::int64_t epoch_ = 0;
    bool historyLoaded_ = false;
    // Raised by every clearing of the history: a stored list read before it is stale.
    std::int64_t historyClears_ = 0;
    std::int64_t generation_ = 0;
    // Monotonic time of the last empty or failed server-list answer.
    std::optional<Nanoseconds> lastEmptyOptionsAt_;
    // Last member: ends first.
    LifetimeGuard lifetime_;
};

}  // namespace qiv
