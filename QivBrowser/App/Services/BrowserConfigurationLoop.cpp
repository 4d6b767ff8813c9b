#include "QivBrowser/App/Services/BrowserConfigurationLoop.h"

namespace qiv {

BrowserConfigurationLoop::BrowserConfigurationLoop(Read read, Apply apply, Sleeper& sleeper)
    : read_(std::move(read)), apply_(std::move(apply)), sleeper_(sleeper) {}

BrowserConfigurationLoop::~BrowserConfigurationLoop() {
    lifetime_.end();
    task_.cancel();
}

void BrowserConfigurationLoop::start() {
    if (started_ || !read_) return;
    started_ = true;
    task_ = spawn([this](CancelToken token) { return run(std::move(token)); });
}

QCoro::Task<void> BrowserConfigurationLoop::stop() {
    task_.cancel();
    co_await task_.join();
}

QCoro::Task<void> BrowserConfigurationLoop::run(CancelToken token) {
    const auto alive = lifetime_.watch();
    while (!token.isCancelled()) {
        const AppConfig config = co_await read_();
        // Its owner gone meanwhile: nothing is applied.
        if (!alive || token.isCancelled()) co_return;
        apply_(config);
        if (co_await sleeper_.sleepQuietly(interval, token) == SleepOutcome::Cancelled || !alive) co_return;
    }
}

}  // namespace qiv
