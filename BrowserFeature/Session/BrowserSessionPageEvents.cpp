// The reports of the session's pages. They are received here so that pages
// can be made today; acting on them is still to come, and until then a
// report changes nothing.
#include "BrowserFeature/Session/BrowserSession.h"

namespace qiv {

void BrowserSession::pageDidUpdate(const std::string&, const BrowserPageUpdate&) {}
void BrowserSession::pageUserNavigationDidEnd(const std::string&, const BrowserUserNavigationEnd&) {}
void BrowserSession::pageDidCommit(const std::string&, const QUrl&) {}
void BrowserSession::pageDidChangeSameDocumentURL(const std::string&, const QUrl&) {}
void BrowserSession::pageRequestsFormConfirmation(const std::string&, BrowserFormPromptKind) {}
void BrowserSession::pageBlockedResubmissionDuringRestore(const std::string&) {}
void BrowserSession::pageRequestsNewTab(const std::string&, const QUrl&, bool) {}
void BrowserSession::pageRequestsExternalOpen(const std::string&, const QUrl&) {}
void BrowserSession::pageDidFail(const std::string&, const BrowserPageError&) {}
void BrowserSession::pageDidTurnNavigationIntoDownload(const std::string&, const std::optional<QUrl>&) {}
void BrowserSession::pageContentProcessDidTerminate(const std::string&) {}
void BrowserSession::pageDidReceiveFindCommand(const std::string&, BrowserFindCommand) {}

}  // namespace qiv
