// The session's public operations that belong to one of its objects: the
// notices, the prompts, the sheets, the document commands, the active tab's page history,
// and reports handed to the tab they name.
#include "BrowserFeature/Session/BrowserSession.h"

#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserPrompts.h"
#include "BrowserFeature/Session/BrowserSheets.h"

namespace qiv {

// Forwarded to the notices, the prompts, the sheets and the document commands.

void BrowserSession::showNotice(const QString& text, const std::optional<BrowserNoticeAction>& action) {
    notices_->show(text, action);
}
void BrowserSession::dismissNotice(int noticeID) {
    notices_->dismiss(noticeID);
}
void BrowserSession::performNoticeAction(const BrowserNoticeAction& action) {
    notices_->perform(action);
}

QString BrowserSession::externalOpenMessage() const {
    return prompts_->externalOpenMessage();
}
void BrowserSession::confirmExternalOpen() {
    prompts_->confirmExternalOpen();
}
void BrowserSession::cancelExternalOpen() {
    prompts_->cancelExternalOpen();
}
void BrowserSession::confirmFormPrompt() {
    prompts_->confirmFormPrompt();
}
void BrowserSession::cancelFormPrompt() {
    prompts_->cancelFormPrompt();
}
void BrowserSession::askFormConfirmation(const BrowserFormPrompt& prompt) {
    prompts_->requestFormConfirmation(prompt);
}
void BrowserSession::tellFormNotSent() {
    prompts_->tellFormNotSent();
}
void BrowserSession::askExternalOpen(const QUrl& url) {
    prompts_->requestExternalOpen(url);
}

BrowserClearDataModel& BrowserSession::clearData() {
    return sheets_->clearData();
}
void BrowserSession::editBookmark(const QUrl& url) {
    sheets_->editBookmark(url);
}
void BrowserSession::removeBookmark(const QUrl& url) {
    sheets_->removeBookmark(url);
}
void BrowserSession::presentClearData() {
    sheets_->presentClearData();
}
void BrowserSession::requestAddBookmark() {
    sheets_->requestAddBookmark();
}
std::optional<QString> BrowserSession::saveBookmark(const BrowserBookmarkDraft& draft) {
    return sheets_->saveBookmark(draft);
}
std::optional<QUrl> BrowserSession::bookmarkURL(const QString& text) {
    return BrowserSheets::bookmarkURL(text);
}
void BrowserSession::dismissModal() {
    sheets_->dismissModal();
}
void BrowserSession::presentSettings() {
    sheets_->presentSettings();
}
void BrowserSession::requestTranslation() {
    sheets_->requestTranslation();
}
std::vector<BrowserShortcut> BrowserSession::shortcuts() const {
    return sheets_->shortcuts();
}
bool BrowserSession::canAddShortcut() const {
    return sheets_->canAddShortcut();
}
void BrowserSession::requestAddShortcut() {
    sheets_->requestAddShortcut();
}
void BrowserSession::editShortcut(const QUrl& url) {
    sheets_->editShortcut(url);
}
std::optional<QString> BrowserSession::saveShortcut(const BrowserBookmarkDraft& draft) {
    return sheets_->saveShortcut(draft);
}
void BrowserSession::removeShortcut(const QUrl& url) {
    sheets_->removeShortcut(url);
}

void BrowserSession::zoomIn() {
    document_->zoomIn();
}
void BrowserSession::zoomOut() {
    document_->zoomOut();
}
void BrowserSession::resetZoom() {
    document_->resetZoom();
}
void BrowserSession::printActivePage() {
    document_->print();
}
void BrowserSession::saveActivePageAsPDF() {
    document_->saveAsPDF();
}
std::optional<QUrl> BrowserSession::shareableURL() const {
    return document_->shareableURL();
}
void BrowserSession::noteLinkCopied() {
    document_->noteLinkCopied();
}
void BrowserSession::shareByMail(const QUrl& address) {
    prompts_->shareByMail(address);
}
void BrowserSession::toggleBookmark() {
    document_->toggleBookmark();
}
void BrowserSession::showFind() {
    document_->showFind();
}
void BrowserSession::updateFindQuery(const QString& text) {
    document_->updateFindQuery(text);
}
void BrowserSession::findNext() {
    document_->findNext();
}
void BrowserSession::findPrevious() {
    document_->findPrevious();
}
void BrowserSession::closeFind() {
    document_->closeFind();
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
