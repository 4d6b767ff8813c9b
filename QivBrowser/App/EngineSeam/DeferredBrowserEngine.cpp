#include "QivBrowser/App/EngineSeam/DeferredBrowserEngine.h"

#include <QtCore/QObject>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace qiv {

namespace deferred_engine_detail {

// The real pieces, made on first need over the centre and the file system
// the container gave the maker (both outlive the pieces).
class Core {
public:
    Core(DeferredBrowserEngine::Loader load, DeferredBrowserEngine::WarmUp warmUp, std::function<void()> codeLoaded,
         BrowserDownloadCenter& downloads, SystemDownloadFileSystem& files)
        : load_(std::move(load)),
          warmUp_(std::move(warmUp)),
          codeLoaded_(std::move(codeLoaded)),
          downloads_(downloads),
          files_(files) {}
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    // The real pieces go in the order the container lets its own go.
    ~Core() {
        if (real_) *real_ = {};
    }

    BrowserEngine& engine() {
        if (real_) return *real_;
        if (loading_) throw std::logic_error("DeferredBrowserEngine: the engine's maker asked for the engine");
        loading_ = true;
        loadCode();
        BrowserEngine made = std::exchange(maker_, {})(downloads_, files_);
        if (!made.pages || !made.incognitoPages)
            throw std::logic_error("DeferredBrowserEngine: the engine made no page factory or no incognito pages");
        real_ = std::move(made);
        loading_ = false;
        if (made_) made_(*real_);
        if (started_ && real_->start) real_->start();
        return *real_;
    }

    BrowserEngine* madeEngine() { return real_ ? &*real_ : nullptr; }

    void start(const std::weak_ptr<Core>& self) {
        if (started_) return;
        started_ = true;
        if (real_ && real_->start) real_->start();
        if (!real_ && warmUp_) warm(self, WarmStep::LoadCode);
    }

    // A page of the normal scope is being made: it needs no warm-up any more.
    void pageAsked() { pageAsked_ = true; }

    // A page is likely soon: the real pieces are made, and their factory
    // readies what it can, on a warm-up turn when there is a warm-up.
    void preparePage(const std::weak_ptr<Core>& self) {
        if (real_) {
            real_->pages->prepare();
            return;
        }
        if (preparing_) return;
        preparing_ = true;
        auto prepare = [self] {
            if (const auto core = self.lock()) core->engine().pages->prepare();
        };
        if (warmUp_) {
            warmUp_(std::move(prepare));
        } else {
            prepare();
        }
    }

    // Runs once the real pieces are made, before they start.
    void whenMade(std::function<void(BrowserEngine&)> made) { made_ = std::move(made); }

private:
    enum class WarmStep { LoadCode, CodeLoaded, Done };

    // The engine's code, once: its maker is kept until the pieces are made.
    void loadCode() {
        if (load_) maker_ = std::exchange(load_, {})();
    }

    // Hands `step` to the warm-up; once it has run, it hands the next.
    void warm(const std::weak_ptr<Core>& self, WarmStep step) {
        if (step == WarmStep::CodeLoaded && !codeLoaded_) step = WarmStep::Done;
        if (step == WarmStep::Done) return;
        warmUp_([self, step] {
            const auto core = self.lock();
            if (!core || core->pageAsked_) return;
            core->runWarmStep(step);
            core->warm(self, static_cast<WarmStep>(static_cast<int>(step) + 1));
        });
    }

    void runWarmStep(WarmStep step) {
        switch (step) {
            case WarmStep::LoadCode: loadCode(); break;
            case WarmStep::CodeLoaded: codeLoaded_(); break;
            case WarmStep::Done: break;
        }
    }

    DeferredBrowserEngine::Loader load_;
    DeferredBrowserEngine::WarmUp warmUp_;
    std::function<void()> codeLoaded_;
    BrowserEngineMaker maker_;
    BrowserDownloadCenter& downloads_;
    SystemDownloadFileSystem& files_;
    std::function<void(BrowserEngine&)> made_;
    std::optional<BrowserEngine> real_;
    bool started_ = false;
    bool loading_ = false;
    bool pageAsked_ = false;
    bool preparing_ = false;
};

class PageFactory final : public BrowserWebPageFactory {
public:
    explicit PageFactory(std::shared_ptr<Core> core) : core_(std::move(core)) {
        // The real factory's renewals reach this one's listeners while it lives.
        core_->whenMade([this](BrowserEngine& engine) {
            engine.pages->onStorageRenewed(&renewals_, [this] { announceStorageRenewed(); });
        });
    }
    ~PageFactory() override { core_->whenMade({}); }

    std::unique_ptr<BrowserWebPage> makePage(const std::string& tabID, BrowserWebPageEventsLink events) override {
        core_->pageAsked();
        return core_->engine().pages->makePage(tabID, std::move(events));
    }

    void prepare() override { core_->preparePage(core_); }

private:
    std::shared_ptr<Core> core_;
    QObject renewals_;
};

class DownloadDriver final : public BrowserDownloadDriving {
public:
    explicit DownloadDriver(std::shared_ptr<Core> core) : core_(std::move(core)) {}

    void preparePublicResource(const std::string& id, const std::optional<std::string>& kind) override {
        if (auto* real = driver()) real->preparePublicResource(id, kind);
    }
    void pause(const std::string& id) override {
        if (auto* real = driver()) real->pause(id);
    }
    bool resume(const std::string& id) override {
        auto* real = driver();
        return real && real->resume(id);
    }
    void cancel(const std::string& id) override {
        if (auto* real = driver()) real->cancel(id);
    }
    void discardResumeData(const std::string& id) override {
        if (auto* real = driver()) real->discardResumeData(id);
    }
    void restart(const std::string& id, const QUrl& url, const QUrl& destination, BrowserScope scope) override {
        if (auto* real = driver()) real->restart(id, url, destination, scope);
    }

private:
    BrowserDownloadDriving* driver() { return core_->engine().driver.get(); }

    std::shared_ptr<Core> core_;
};

class WebsiteData final : public BrowserWebsiteDataClearing {
public:
    explicit WebsiteData(std::shared_ptr<Core> core) : core_(std::move(core)) {}

    QCoro::Task<bool> clearWebsiteData(bool cookiesAndSiteData, bool cache, std::optional<Date> since) override {
        // The data of earlier runs is on disk: the engine comes up to clear it.
        BrowserWebsiteDataClearing* real = core_->engine().websiteData.get();
        if (!real) co_return false;
        co_return co_await real->clearWebsiteData(cookiesAndSiteData, cache, since);
    }

private:
    std::shared_ptr<Core> core_;
};

}  // namespace deferred_engine_detail

BrowserEngineMaker DeferredBrowserEngine::maker(Loader load, WarmUp warmUp,
                                                           std::function<void()> codeLoaded) {
    if (!load) throw std::invalid_argument("DeferredBrowserEngine: no loader");
    return [load = std::move(load), warmUp = std::move(warmUp), codeLoaded = std::move(codeLoaded)](
               BrowserDownloadCenter& downloads, SystemDownloadFileSystem& files) {
        using namespace deferred_engine_detail;
        auto core = std::make_shared<Core>(load, warmUp, codeLoaded, downloads, files);
        BrowserEngine engine;
        engine.driver = std::make_shared<DownloadDriver>(core);
        engine.pages = std::make_unique<PageFactory>(core);
        engine.websiteData = std::make_unique<WebsiteData>(core);
        engine.incognitoPages = [core] { return core->engine().incognitoPages(); };
        // No helpers before the engine is made.
        engine.releaseIncognitoHelpers = [core] {
            if (auto* made = core->madeEngine(); made && made->releaseIncognitoHelpers) made->releaseIncognitoHelpers();
        };
        engine.start = [weak = std::weak_ptr<Core>(core)] {
            if (const auto core = weak.lock()) core->start(weak);
        };
        engine.keep = core;
        return engine;
    };
}

}  // namespace qiv
