#pragma once

#include "BrowserFeature/PagePort/BrowserFindCommand.h"
#include "BrowserFeature/Preferences/BrowserSearchTemplate.h"
#include "BrowserFeature/Session/BrowserFormPrompt.h"
#include "DomainKit/Browser/BrowserTab.h"

#include <QtCore/QUrl>

#include <optional>
#include <string>

namespace qiv {

// What a tab's object asks of the session that holds it: the tab's record in
// the ordered tabs, whether it is in front, and the window-level answers to
// what its page asked. The session implements it; main thread only.
class BrowserTabHost {
public:
    virtual ~BrowserTabHost() = default;

    // Holds back the host's announcement until the outermost change ends, so
    // one report is announced once.
    class Change {
    public:
        explicit Change(BrowserTabHost& host) : host_(host) { host_.beginChange(); }
        ~Change() { host_.endChange(); }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        BrowserTabHost& host_;
    };
    virtual void beginChange() = 0;
    virtual void endChange() = 0;

    // The tab's record as the session's tabs hold it now; none once it left them.
    virtual std::optional<BrowserTab> tabRecord(const std::string& tabID) const = 0;
    // Applies `changes` to the record and schedules a save; false when the tab
    // rules refuse the changes, and nothing is saved then.
    virtual bool rewriteTab(const BrowserTab& tab, const BrowserTab::Changes& changes) = 0;
    virtual bool isActiveTab(const std::string& tabID) const = 0;
    // An incognito session that closed its last tab.
    virtual bool isEnded() const = 0;
    virtual BrowserSearchTemplate searchTemplate() const = 0;

    // The tab's own values (runtime, internal page, zoom) changed.
    virtual void tabValuesChanged() = 0;
    // The tab made or tore down a page.
    virtual void tabPagesChanged() = 0;
    // The tab gives back its place among the live pages.
    virtual void releaseLivePage(const std::string& tabID) = 0;
    virtual void ensureActivePage() = 0;

    virtual void openFromPage(const std::string& openerID, const QUrl& url, bool background) = 0;
    virtual void askFormConfirmation(const BrowserFormPrompt& prompt) = 0;
    // The form the user agreed to send was not sent.
    virtual void tellFormNotSent() = 0;
    virtual void askExternalOpen(const QUrl& url) = 0;
    virtual void performFindCommand(BrowserFindCommand command) = 0;
};

}  // namespace qiv
