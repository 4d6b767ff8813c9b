#pragma once

#include "BrowserFeature/PagePort/BrowserWebPageFactory.h"
#include "CoreKit/Async/OneShot.h"

#include <QtCore/QString>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qiv::test {

// What the scripted pages of one factory did, in order: "<tab id> <call>".
struct ScriptedBrowserPageLog {
    std::vector<std::string> calls;
    // The pages alive now, by tab id.
    std::map<std::string, class ScriptedBrowserWebPage*> live;
    // Tab ids in the order their pages were made.
    std::vector<std::string> made;

    std::vector<std::string> callsOf(const std::string& tabID) const {
        std::vector<std::string> result;
        for (const auto& call : calls)
            if (call.rfind(tabID + " ", 0) == 0) result.push_back(call.substr(tabID.size() + 1));
        return result;
    }
};

// The saved state a scripted page produces: the addresses it was asked to load.
struct ScriptedBrowserPageState {
    std::vector<QUrl> loaded;
};

// A page that records every call and answers as the test sets it up. Its
// state is a ScriptedBrowserPageState; any other value is refused. It has no
// view unless a test gives it one (not owned), for the window's tests.
class ScriptedBrowserWebPage final : public BrowserWebPage {
public:
    ScriptedBrowserWebPage(std::string tabID, BrowserWebPageEventsLink events,
                           std::shared_ptr<ScriptedBrowserPageLog> log)
        : tabID_(std::move(tabID)), events_(std::move(events)), log_(std::move(log)) {
        log_->live[tabID_] = this;
        log_->made.push_back(tabID_);
    }
    ~ScriptedBrowserWebPage() override {
        const auto found = log_->live.find(tabID_);
        if (found != log_->live.end() && found->second == this) log_->live.erase(found);
    }

    // The session's receiver, or null once it is gone.
    BrowserWebPageEvents* events() const { return events_.get(); }

    const std::string& tabID() const override { return tabID_; }
    QWidget* view() const override { return shownView; }

    void load(const QUrl& url) override {
        loaded.push_back(url);
        record("load " + url.toString().toStdString());
    }
    void reload() override { record("reload"); }
    void stopLoading() override { record("stopLoading"); }
    void goBack() override { record("goBack"); }
    void goForward() override { record("goForward"); }

    std::optional<BrowserPageInteractionState> saveInteractionState() const override {
        log_->calls.push_back(tabID_ + " saveInteractionState");
        return BrowserPageInteractionState(ScriptedBrowserPageState{loaded});
    }
    bool restoreInteractionState(const BrowserPageInteractionState& state) override {
        const auto* scripted = std::any_cast<ScriptedBrowserPageState>(&state);
        if (!scripted || refusesState) {
            record("restoreInteractionState refused");
            return false;
        }
        loaded = scripted->loaded;
        record("restoreInteractionState " + std::to_string(loaded.size()));
        return true;
    }

    QCoro::Task<bool> find(QString text, bool backwards) override {
        record("find " + text.toStdString() + (backwards ? " backwards" : ""));
        if (!holdsFind) co_return findAnswer;
        // Only `heldFinds` holds the answer: a page that goes unanswered ends the wait with false.
        auto answer = [this] {
            OneShot<bool> held(false);
            heldFinds.push_back(held);
            return held.wait();
        }();
        co_return co_await answer;
    }
    void clearFind() override { record("clearFind"); }

    bool isMediaActive() const override { return mediaActive; }
    void performFormAction(const BrowserFormAction& action) override {
        record("performFormAction " + std::to_string(static_cast<int>(action.kind)));
    }

    double zoom() const override { return zoom_; }
    void setZoom(double zoom) override {
        zoom_ = zoom;
        record("setZoom " + std::to_string(zoom));
    }

    void printPage() override { record("printPage"); }
    QCoro::Task<std::optional<QByteArray>> pdfData() override {
        record("pdfData");
        co_return pdf;
    }

    // Waits in `heldTexts` until the test answers it.
    QCoro::Task<QString> translationText() override {
        record("translationText");
        // Only `heldTexts` holds the answer: a page that goes unanswered ends the wait with no text.
        auto text = [this] {
            OneShot<QString> held;
            heldTexts.push_back(held);
            return held.wait();
        }();
        co_return co_await text;
    }

    void tearDown() override { record("tearDown"); }

    // Set by tests.
    QWidget* shownView = nullptr;
    bool refusesState = false;
    bool mediaActive = false;
    bool findAnswer = true;
    // When set, each find waits in `heldFinds` until the test resolves it.
    bool holdsFind = false;
    std::vector<OneShot<bool>> heldFinds;
    std::vector<OneShot<QString>> heldTexts;
    std::optional<QByteArray> pdf;
    std::vector<QUrl> loaded;

private:
    void record(const std::string& call) { log_->calls.push_back(tabID_ + " " + call); }

    std::string tabID_;
    BrowserWebPageEventsLink events_;
    std::shared_ptr<ScriptedBrowserPageLog> log_;
    double zoom_ = 1.0;
};

// Makes scripted pages that all write to one log.
class ScriptedBrowserWebPageFactory final : public BrowserWebPageFactory {
public:
    std::unique_ptr<BrowserWebPage> makePage(const std::string& tabID, BrowserWebPageEventsLink events) override {
        links.emplace_back(tabID, events);
        auto page = std::make_unique<ScriptedBrowserWebPage>(tabID, std::move(events), log);
        if (onMake) onMake(*page);
        return page;
    }

    void prepare() override { ++prepared; }

    ScriptedBrowserWebPage* page(const std::string& tabID) const {
        const auto found = log->live.find(tabID);
        return found == log->live.end() ? nullptr : found->second;
    }
    // As the engine's factory does once its storage was renewed.
    void renewStorage() { announceStorageRenewed(); }

    std::shared_ptr<ScriptedBrowserPageLog> log = std::make_shared<ScriptedBrowserPageLog>();
    // A copy of each page's link, by tab id, in the order the pages were made:
    // what a page torn down late could still report through.
    std::vector<std::pair<std::string, BrowserWebPageEventsLink>> links;
    // Sets up each new page before the session sees it.
    std::function<void(ScriptedBrowserWebPage&)> onMake;
    // How often a page was announced.
    int prepared = 0;
};

}  // namespace qiv::test
