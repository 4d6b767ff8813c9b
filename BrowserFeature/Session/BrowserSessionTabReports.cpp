// The session's operations on its tabs' objects: the active tab's page
// history, the tabs' requests for a prompt or a find command, and reports
// handed to the tab they name.
#include "BrowserFeature/Session/BrowserSession.h"

#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserPrompts.h"

namespace qiv {

// What a tab asks of its window (BrowserTabHost).

void BrowserSession::askFormConfirmation(const BrowserFormPrompt& prompt) {
    prompts_->requestFormConfirmation(prompt);
}
void BrowserSession::tellFormNotSent() {
    prompts_->tellFormNotSent();
}
void BrowserSession::askExternalOpen(const QUrl& url) {
    prompts_->requestExternalOpen(url);
}
void BrowserSession::performFindCommand(BrowserFindCommand command) {
    document_->perform(command);
}

// The active tab's page history, on its object.

void BrowserSession::reload() {
    if (auto* controller = activeController()) controller->reload();
}
void BrowserSession::requestResubmitAfterRestore() {
    if (auto* controller = activeController()) controller->requestResubmitAfterRestore();
}
void BrowserSession::stopLoading() {
    if (auto* controller = activeController()) controller->stopLoading();
}
void BrowserSession::goBack() {
    if (auto* controller = activeController()) controller->goBack();
}
void BrowserSession::goForward() {
    if (auto* controller = activeController()) controller->goForward();
}
void BrowserSession::reopenWithoutResubmitting() {
    if (auto* controller = activeController()) controller->reopenWithoutResubmitting();
}

// Reports handed to the tab's object.

void BrowserSession::pageDidUpdate(const std::string& tabID, const BrowserPageUpdate& update) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageDidUpdate(tabID, update); });
}
void BrowserSession::pageUserNavigationDidEnd(const std::string& tabID, const BrowserUserNavigationEnd& end) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageUserNavigationDidEnd(tabID, end); });
}
void BrowserSession::pageDidCommit(const std::string& tabID, const QUrl& url) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageDidCommit(tabID, url); });
}
void BrowserSession::pageDidChangeSameDocumentURL(const std::string& tabID, const QUrl& url) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageDidChangeSameDocumentURL(tabID, url); });
}
void BrowserSession::pageRequestsFormConfirmation(const std::string& tabID, BrowserFormPromptKind kind) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageRequestsFormConfirmation(tabID, kind); });
}
void BrowserSession::pageDidNotSendForm(const std::string& tabID) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageDidNotSendForm(tabID); });
}
void BrowserSession::pageBlockedResubmissionDuringRestore(const std::string& tabID) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageBlockedResubmissionDuringRestore(tabID); });
}
void BrowserSession::pageRequestsNewTab(const std::string& tabID, const QUrl& url, bool background) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageRequestsNewTab(tabID, url, background); });
}
void BrowserSession::pageRequestsExternalOpen(const std::string& tabID, const QUrl& url) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageRequestsExternalOpen(tabID, url); });
}
void BrowserSession::pageDidFail(const std::string& tabID, const BrowserPageError& error) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageDidFail(tabID, error); });
}
void BrowserSession::pageDidTurnNavigationIntoDownload(const std::string& tabID, const std::optional<QUrl>& url) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageDidTurnNavigationIntoDownload(tabID, url); });
}
void BrowserSession::pageContentProcessDidTerminate(const std::string& reportedID) {
    // A copy: the reporting page may hold the id it gave, and goes below.
    const std::string tabID = reportedID;
    report(tabID, [&](BrowserTabController& tab) { tab.pageContentProcessDidTerminate(tabID); });
}
void BrowserSession::pageDidReceiveFindCommand(const std::string& tabID, BrowserFindCommand command) {
    report(tabID, [&](BrowserTabController& tab) { tab.pageDidReceiveFindCommand(tabID, command); });
}

}  // namespace qiv
