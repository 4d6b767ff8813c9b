#include "VPNFeature/Model/SpeedtestModel.h"

#include "CoreKit/Async/Cancel.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace qiv {

namespace {

const QString stoppedText = QStringLiteral("测速已停止");
const QString networkChangedText = QStringLiteral("网络发生变化，测速已中断");
const QString failedText = QStringLiteral("测速失败，请稍后重试");

QString stageText(SpeedtestStage stage) {
    switch (stage) {
        case SpeedtestStage::Connecting: return QStringLiteral("正在连接测速服务器…");
        case SpeedtestStage::Loss: return QStringLiteral("正在测试网络丢包…");
        case SpeedtestStage::Download: return QStringLiteral("正在测试下载速度，请保持网络连接…");
        case SpeedtestStage::Upload: return QStringLiteral("正在测试上传速度，请保持网络连接…");
        case SpeedtestStage::Completed: break;
    }
    return {};
}

template <class T>
void cutTo(std::vector<T>& list, std::size_t count) {
    if (list.size() > count) list.resize(count);
}

}  // namespace

SpeedtestModel::SpeedtestModel(SpeedtestServices services, const Clock& clock, Sleeper& sleeper, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      state_([this] { Q_EMIT changed(); }),
      context_([] { return SpeedtestContext::disconnected(); }),
      clock_(clock),
      sleeper_(sleeper),
      timeZone_(QTimeZone::systemTimeZone()) {}

// The run and the watcher hold the model only weakly; ending them here lets
// their coroutines finish instead of waiting on ports that outlive the model.
SpeedtestModel::~SpeedtestModel() {
    lifetime_.end();
    for (auto* task : {&task_, &networkTask_, &agingTask_})
        if (*task) (*task)->cancel();
    if (networkChanges_) networkChanges_->cancel();
}

void SpeedtestModel::setContext(std::function<SpeedtestContext()> context) {
    context_ = context ? std::move(context) : [] { return SpeedtestContext::disconnected(); };
}

// ---- appearing and leaving

QCoro::Task<void> SpeedtestModel::appear() {
    if (!networkTask_ && services_.networkChanges) {
        networkChanges_ = services_.networkChanges();
        networkTask_ = spawn(
            [this, alive = lifetime_.watch(), stream = *networkChanges_](CancelToken token) -> QCoro::Task<void> {
                while (co_await stream.next(token)) {
                    if (!alive) co_return;
                    if (isRunning()) stop(networkChangedText);
                }
            },
            this);
    }
    if (!agingTask_) agingTask_ = spawn([this](CancelToken token) { return ageHistory(std::move(token)); }, this);
    if (historyLoaded_) co_return;
    historyLoaded_ = true;
    const auto alive = lifetime_.watch();
    const std::int64_t clears = historyClears_;
    auto entries = co_await services_.history->read();
    // A clearing meanwhile (a deleted account's sign-out, the user's clear)
    // wins over what was stored before it.
    if (!alive || clears != historyClears_) co_return;
    cutTo(entries, maxHistory);
    mutate([&](State& s) { s.history = std::move(entries); });
}

QCoro::Task<void> SpeedtestModel::ageHistory(CancelToken token) {
    const auto alive = lifetime_.watch();
    for (;;) {
        co_await sleeper_.sleep(historyAgingInterval, token);
        if (!alive || token.isCancelled()) co_return;
        Q_EMIT historyAged();
    }
}

void SpeedtestModel::disappear() {
    stop(stoppedText);
    if (networkTask_) networkTask_->cancel();
    networkTask_.reset();
    if (networkChanges_) networkChanges_->cancel();
    networkChanges_.reset();
    if (agingTask_) agingTask_->cancel();
    agingTask_.reset();
}

// ---- starting and stopping

void SpeedtestModel::primaryAction() {
    if (isRunning()) {
        stop(stoppedText);
        return;
    }
    spawn([this]() -> QCoro::Task<void> { co_await start(); }, this);
}

QCoro::Task<void> SpeedtestModel::start() {
    if (isRunning() || starting_ || state().isConfirmingClear) co_return;
    const auto alive = lifetime_.watch();
    const std::int64_t epoch = epoch_;
    starting_ = true;
    co_await begin();
    // A reset meanwhile has cleared the flag already, and a later start may have set it again.
    if (alive && epoch_ == epoch) starting_ = false;
}

QCoro::Task<void> SpeedtestModel::begin() {
    if (isRunning()) co_return;
    if (task_) task_->cancel();
    task_.reset();
    const auto alive = lifetime_.watch();
    const std::int64_t epoch = epoch_;
    std::optional<bool> available;
    if (services_.networkAvailable) {
        available = co_await services_.networkAvailable();
        if (!alive) co_return;
    }
    if (epoch_ != epoch || isRunning()) co_return;
    if (available == false) {
        mutate([](State& s) {
            s.phase = Phase::Failed;
            s.progress.reset();
            s.message = QStringLiteral("网络连接失败，请检查网络后重试");
        });
        co_return;
    }
    const std::int64_t token = ++generation_;
    mutate([](State& s) {
        s.phase = Phase::Running;
        s.progress = SpeedtestProgress{};
        s.message = stageText(SpeedtestStage::Connecting);
    });
    task_ = spawn(
        [this, alive, repository = services_.repository, runner = services_.runner, context = context_(), token,
         preferred = state().preferredServerId](CancelToken cancel) {
            return run(alive, repository, runner, context, token, preferred, std::move(cancel));
        },
        this);
}

void SpeedtestModel::stop(const QString& message) {
    if (!isRunning()) return;
    ++generation_;
    if (task_) task_->cancel();
    task_.reset();
    mutate([&](State& s) {
        s.phase = Phase::Interrupted;
        s.progress.reset();
        s.message = message;
    });
}

void SpeedtestModel::cancel() {
    stop(stoppedText);
}

void SpeedtestModel::interruptForEnvironmentChange() {
    stop(networkChangedText);
}

// ---- the run

QCoro::Task<void> SpeedtestModel::run(Watch alive, std::shared_ptr<SpeedtestRepository> repository,
                                      std::shared_ptr<const SpeedtestRunner> runner, SpeedtestContext context,
                                      std::int64_t token, std::optional<std::string> preferred, CancelToken cancel) {
    // Whoever cancelled the run has already said what happened.
    const auto current = [&] { return !cancel.isCancelled() && alive && generation_ == token && isRunning(); };

    SpeedtestServerList list;
    bool fetched = false;
    try {
        list = co_await repository->fetchServers(context.nodeId, context.routingMode, cancel);
        fetched = true;
    } catch (const CancelledError&) {
        co_return;
    } catch (...) {}
    if (!fetched) {
        if (alive && !cancel.isCancelled()) finish(token, Phase::Failed, failedText);
        co_return;
    }
    if (!current()) co_return;
    remember(list);
    if (list.servers.empty()) {
        finish(token, Phase::Unavailable, QStringLiteral("当前线路暂无可用测速服务器"));
        co_return;
    }
    if (preferred) {
        const auto found = std::find_if(list.servers.begin(), list.servers.end(),
                                        [&](const SpeedtestServer& server) { return server.id == *preferred; });
        if (found != list.servers.end())
            list.servers = {*found};
        else
            mutate([](State& s) { s.preferredServerId.reset(); });
    }

    // The runner never waits for the main thread: its reports queue here.
    const AsyncStream<SpeedtestProgress> reports(AsyncStream<SpeedtestProgress>::Buffering::unbounded());
    const TaskHandle consumer = spawn(
        [this, alive, reports, token, servers = list.servers](CancelToken stop) -> QCoro::Task<void> {
            while (auto report = co_await reports.next(stop)) {
                if (alive) apply(*report, token, servers);
            }
        },
        this, cancel);

    std::optional<SpeedtestResult> result;
    bool ran = false;
    try {
        result = co_await runner->run(
            list, [reports](const SpeedtestProgress& report) { reports.yield(report); }, cancel);
        ran = true;
    } catch (const CancelledError&) {
    } catch (...) {}
    reports.finish();
    if (!ran) {
        consumer.cancel();
        if (alive && !cancel.isCancelled()) finish(token, Phase::Failed, failedText);
        co_return;
    }
    // Every report is applied before the outcome.
    co_await consumer.join();
    if (!current()) co_return;
    if (result)
        co_await complete(std::move(*result), token, std::move(list.servers), context.viaVPN);
    else
        finish(token, Phase::Failed, QStringLiteral("测速服务器连接失败，请稍后重试"));
}

void SpeedtestModel::remember(const SpeedtestServerList& list) {
    std::vector<SpeedtestServerOption> options;
    for (const auto& server : list.servers) {
        if (options.size() == maxServerOptions) break;
        options.push_back(SpeedtestServerOption::from(server));
    }
    mutate([&](State& s) {
        s.maxBytes = list.maxBytes;
        s.serverOptions = std::move(options);
    });
}

void SpeedtestModel::apply(const SpeedtestProgress& report, std::int64_t token,
                           const std::vector<SpeedtestServer>& servers) {
    if (generation_ != token || !isRunning() || report.stage == SpeedtestStage::Completed) return;
    mutate([&](State& s) {
        s.progress = report;
        if (report.serverName) {
            const auto found = std::find_if(servers.begin(), servers.end(), [&](const SpeedtestServer& server) {
                return server.name == *report.serverName;
            });
            if (found != servers.end()) s.testedServer = SpeedtestServerOption::from(*found);
        }
        s.message = stageText(report.stage);
    });
}

void SpeedtestModel::finish(std::int64_t token, Phase phase, const QString& message) {
    if (generation_ != token || !isRunning()) return;
    mutate([&](State& s) {
        s.phase = phase;
        s.progress.reset();
        s.message = message;
    });
    // The calling task itself: dropped, not cancelled.
    task_.reset();
}

QCoro::Task<void> SpeedtestModel::complete(SpeedtestResult result, std::int64_t, std::vector<SpeedtestServer> servers,
                                           bool viaVPN) {
    const auto found = std::find_if(servers.begin(), servers.end(),
                                    [&](const SpeedtestServer& server) { return server.id == result.serverId; });
    const SpeedtestHistoryEntry entry{
        clock_.now(),
        result.serverName,
        found != servers.end() ? std::optional(found->countryCode) : std::nullopt,
        result.downloadMbps,
        result.uploadMbps,
        result.lossPercent,
        viaVPN,
    };
    std::vector<SpeedtestHistoryEntry> history{entry};
    history.insert(history.end(), state().history.begin(), state().history.end());
    cutTo(history, maxHistory);
    mutate([&](State& s) {
        if (found != servers.end()) s.testedServer = SpeedtestServerOption::from(*found);
        s.result = entry;
        s.history = history;
        s.phase = Phase::Completed;
        s.progress.reset();
        s.message = QStringLiteral("测速完成 · ") + QString::fromStdString(result.serverName);
    });
    task_.reset();
    // The store outlives the model if need be; the model is not touched again.
    const auto store = services_.history;
    co_await store->write(std::move(history));
}

// ---- reset

void SpeedtestModel::reset(bool clearHistory) {
    stop(stoppedText);
    ++epoch_;
    starting_ = false;
    ++generation_;
    if (task_) task_->cancel();
    task_.reset();
    lastEmptyOptionsAt_.reset();
    mutate([&](State& s) {
        s.phase = Phase::Idle;
        s.progress.reset();
        s.message.reset();
        s.result.reset();
        s.isConfirmingClear = false;
        s.serverOptions.clear();
        s.preferredServerId.reset();
        s.testedServer.reset();
        s.maxBytes.reset();
        if (clearHistory) s.history.clear();
    });
    if (clearHistory) {
        historyLoaded_ = true;
        clearStoredHistory();
    }
}

// The write runs on its own, holding the store, not the model.
void SpeedtestModel::clearStoredHistory() {
    ++historyClears_;
    spawn([store = services_.history]() -> QCoro::Task<void> { co_await store->write({}); });
}

// ---- server options

QCoro::Task<void> SpeedtestModel::loadServerOptions() {
    if (!state().serverOptions.empty() || state().isLoadingServers || isRunning()) co_return;
    if (lastEmptyOptionsAt_ && clock_.uptime() - *lastEmptyOptionsAt_ < serverOptionsCooldown) co_return;
    mutate([](State& s) { s.isLoadingServers = true; });
    const auto alive = lifetime_.watch();
    const std::int64_t epoch = epoch_;
    const SpeedtestContext context = context_();
    const auto repository = services_.repository;
    std::optional<SpeedtestServerList> list;
    try {
        list = co_await repository->fetchServers(context.nodeId, context.routingMode);
    } catch (...) {}
    if (!alive) co_return;
    // An answer for the account before a reset is not this one's.
    if (epoch == epoch_) {
        if (list) remember(*list);
        if (!list || list->servers.empty())
            lastEmptyOptionsAt_ = clock_.uptime();
        else
            lastEmptyOptionsAt_.reset();
    }
    mutate([](State& s) { s.isLoadingServers = false; });
}

void SpeedtestModel::chooseServer(std::optional<std::string> id) {
    if (isRunning()) return;
    mutate([&](State& s) { s.preferredServerId = std::move(id); });
}

// ---- clearing the history

void SpeedtestModel::requestClearHistory() {
    if (state().history.empty()) return;
    mutate([](State& s) { s.isConfirmingClear = true; });
}

void SpeedtestModel::cancelClearHistory() {
    mutate([](State& s) { s.isConfirmingClear = false; });
}

void SpeedtestModel::confirmClearHistory() {
    mutate([](State& s) {
        s.isConfirmingClear = false;
        s.history.clear();
    });
    clearStoredHistory();
}

}  // namespace qiv
