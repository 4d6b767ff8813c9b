#pragma once

#include "BrowserFeature/PagePort/BrowserFindCommand.h"
#include "BrowserFeature/PagePort/BrowserFormPromptKind.h"
#include "BrowserFeature/PagePort/BrowserPageError.h"
#include "BrowserFeature/PagePort/BrowserPageUpdate.h"
#include "BrowserFeature/PagePort/BrowserUserNavigationEnd.h"
#include "CoreKit/Async/LifetimeGuard.h"

#include <QtCore/QUrl>

#include <optional>
#include <string>

namespace qiv {

// What a page reports to its tab, always tagged with the id of the tab it
// belongs to. Main thread only. The tab's object in the browser session is the
// receiver; a page holds it weakly through a BrowserWebPageEventsLink that
// ends when that page is torn down.
class BrowserWebPageEvents {
public:
    virtual ~BrowserWebPageEvents() = default;

    // Title, address, progress, loading state or back/forward availability changed.
    virtual void pageDidUpdate(const std::string& tabID, const BrowserPageUpdate& update) = 0;
    // A navigation started by load() ended without committing.
    virtual void pageUserNavigationDidEnd(const std::string& tabID, const BrowserUserNavigationEnd& end) = 0;
    // A main-frame navigation committed to an http(s) address.
    virtual void pageDidCommit(const std::string& tabID, const QUrl& url) = 0;
    // The address changed within the same document and origin.
    virtual void pageDidChangeSameDocumentURL(const std::string& tabID, const QUrl& url) = 0;
    // The page holds a form navigation back until the user decides.
    virtual void pageRequestsFormConfirmation(const std::string& tabID, BrowserFormPromptKind kind) = 0;
    // The user said yes to a held-back form that could not go as the page
    // sent it; it was not sent at all.
    virtual void pageDidNotSendForm(const std::string& tabID) = 0;
    // A restored page tried to send a form again and was stopped.
    virtual void pageBlockedResubmissionDuringRestore(const std::string& tabID) = 0;
    virtual void pageRequestsNewTab(const std::string& tabID, const QUrl& url, bool background) = 0;
    // A non-web address to hand to another application.
    virtual void pageRequestsExternalOpen(const std::string& tabID, const QUrl& url) = 0;
    virtual void pageDidFail(const std::string& tabID, const BrowserPageError& error) = 0;
    virtual void pageDidTurnNavigationIntoDownload(const std::string& tabID, const std::optional<QUrl>& url) = 0;
    virtual void pageContentProcessDidTerminate(const std::string& tabID) = 0;
    // A find shortcut came through the web view.
    virtual void pageDidReceiveFindCommand(const std::string& tabID, BrowserFindCommand command) = 0;
};

// A page's weak hold on its receiver: get() is null once the receiver's
// lifetime has ended, and a page then drops its reports silently.
class BrowserWebPageEventsLink {
public:
    BrowserWebPageEventsLink() = default;
    BrowserWebPageEventsLink(BrowserWebPageEvents* events, LifetimeGuard::Watch alive)
        : events_(events), alive_(std::move(alive)) {}

    BrowserWebPageEvents* get() const { return alive_ ? events_ : nullptr; }

private:
    BrowserWebPageEvents* events_ = nullptr;
    LifetimeGuard::Watch alive_;
};

}  // namespace qiv
