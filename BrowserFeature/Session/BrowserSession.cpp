// The session's making, its announcements, the forwarding to its tabs'
// objects and its smaller objects, and the display state derived from it.
#include "BrowserFeature/Session/BrowserSession.h"

#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserPrompts.h"
#include "BrowserFeature/Session/BrowserSheets.h"

#include "BrowserFeature/Preferences/BrowserSearchEngineChoice.h"
#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Search/BrowserAddressFieldText.h"

#include <QtCore/QUuid>

#include <algorithm>

namespace qiv {

namespace {

BrowserSession::MakeID orNewID(BrowserSession::MakeID makeID) {
    if (makeID) return makeID;
    return [] { return BrowserSession::newID(); };
}

// One blank normal tab, and in the incognito scope one blank incognito tab
// beside it, active in its group. The normal one is never shown there.
BrowserTabs initialTabs(const BrowserSession::MakeID& makeID, const Clock& clock, int maxTabs, BrowserScope scope) {
    const BrowserTab normal(makeID(), BrowserScope::Normal, BrowserTabKind::NewTab, std::nullopt, "", false, 0,
                            clock.now());
    auto tabs = BrowserTabs::initial(normal, maxTabs);
    if (scope == BrowserScope::Incognito) {
        try {
            const BrowserTab incognito(makeID(), BrowserScope::Incognito, BrowserTabKind::NewTab, std::nullopt, "",
                                       false, 0, clock.now());
            tabs = tabs.addTab(incognito).tabs;
        } catch (const BrowserTabsError&) {
            // The set stays with its normal tab only.
        }
    }
    return tabs;
}

BrowserPreferences loadPreferences(BrowserPreferencesStoring* store) {
    if (store) {
        if (auto stored = store->loadBrowserPreferences()) return *stored;
    }
    return BrowserPreferences{};
}

}  // namespace

std::string BrowserSession::newID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

BrowserSession::BrowserSession(BrowserConfiguration configuration, BrowserLibrary& library,
                               BrowserTabRepository* repository, BrowserWebPageFactory& factory, const Clock& clock,
                               Sleeper& sleeper, MakeID makeID, OpenExternal openExternal,
                               ExternalAppName externalAppName, Nanoseconds saveDelay, BrowserScope scope,
                               BrowserWebsiteDataClearing* websiteData, BrowserPreferencesStoring* preferencesStore,
                               BrowserDownloadCenter* downloads, QObject* parent)
    : QObject(parent),
      state_([this](const State& previous) { announce(previous); },
             State{.tabs = initialTabs(orNewID(makeID), clock, configuration.maxTabs, scope),
                   .closedTabs = BrowserClosedTabStack(BrowserClosedTabStack::defaultLimit),
                   .preferences = loadPreferences(preferencesStore),
                   .configuration = configuration}),
      scope_(scope),
      library_(library),
      // Incognito tabs are never read or written, whatever was passed.
      repository_(scope == BrowserScope::Normal ? repository : nullptr),
      factory_(factory),
      clock_(clock),
      sleeper_(sleeper),
      makeID_(orNewID(std::move(makeID))),
      saveDelay_(saveDelay),
      websiteData_(websiteData),
      preferencesStore_(preferencesStore),
      downloads_(downloads),
      pool_(std::max(1, configuration.maxLiveWebViews)),
      prompts_(std::make_unique<BrowserPrompts>(*this, std::move(openExternal), std::move(externalAppName))),
      sheets_(std::make_unique<BrowserSheets>(*this)),
      document_(std::make_unique<BrowserDocumentCommands>(*this)) {
    // Gives the first tabs their objects; nobody listens yet.
    adopt(state_->tabs);
    // Bookmarks and shortcuts feed derived state; the connection ends with the session.
    connect(&library_, &BrowserLibrary::changed, this, [this] { noteRevision(); });
    // The centre checks that the session still lives before every notice.
    if (downloads_)
        downloads_->attach(scope_, this, [this](const BrowserDownloadNotice& notice) { showDownloadNotice(notice); });
}

BrowserSession::~BrowserSession() {
    lifetime_.end();
    saveTask_.cancel();
    // Each tab's object tears its page down as it goes.
    controllers_.clear();
}

void BrowserSession::announce(const State& previous) {
    const auto& now = state_.get();
    if (!(previous.preferences == now.preferences)) Q_EMIT preferencesChanged();
    if (!(previous.configuration == now.configuration)) Q_EMIT configurationChanged();
    if (!(previous.vpnStatus == now.vpnStatus)) Q_EMIT vpnStatusChanged();
    if (!(previous.modal == now.modal)) Q_EMIT modalChanged();
    Q_EMIT changed();
}

void BrowserSession::noteRevision() {
    ++edit()->revision;
}

void BrowserSession::beginChange() {
    if (hostChangeDepth_++ == 0) hostChange_.emplace(state_);
}

void BrowserSession::endChange() {
    if (--hostChangeDepth_ == 0) hostChange_.reset();
}

BrowserTabController* BrowserSession::tab(const std::string& tabID) const {
    const auto found = controllers_.find(tabID);
    return found == controllers_.end() ? nullptr : found->second.get();
}

BrowserTabController* BrowserSession::activeController() const {
    const auto id = activeTabID();
    return id ? tab(*id) : nullptr;
}

void BrowserSession::requestFocus(BrowserFocusRequest::Target target) {
    auto state = edit();
    state->focusRequest = BrowserFocusRequest{target, state->focusRequest.serial + 1};
}

void BrowserSession::focusLocation() {
    requestFocus(showsHomePage() ? BrowserFocusRequest::Target::HomeSearch : BrowserFocusRequest::Target::AddressBar);
}

void BrowserSession::showDownloads() {
    openInternalPage(BrowserInternalPage::Downloads);
}

std::optional<std::string> BrowserSession::activeTabID() const {
    return group().activeTabID();
}

BrowserSearchModel* BrowserSession::activeSearch() const {
    const auto* controller = activeController();
    return controller ? controller->searchModel() : nullptr;
}

BrowserSearchModel* BrowserSession::searchModel(const std::string& tabID) const {
    const auto* controller = tab(tabID);
    return controller ? controller->searchModel() : nullptr;
}

void BrowserSession::clearSearch() {
    for (auto& [id, controller] : controllers_)
        if (auto* model = controller->searchModel()) model->clear();
}

// Forwarded to the prompts, the sheets and the document commands.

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

// Derived display state.

const BrowserTabGroup& BrowserSession::group() const {
    return state_->tabs.group(scope_);
}

std::optional<BrowserTab> BrowserSession::activeTab() const {
    return group().activeTab();
}

BrowserSearchTemplate BrowserSession::searchTemplate() const {
    if (const auto text = searchTemplateText(state_->preferences.engine))
        return BrowserSearchTemplate(std::string(*text));
    return state_->configuration.searchTemplate;
}

bool BrowserSession::isBlank(const BrowserTab& tab) const {
    return tab.kind == BrowserTabKind::NewTab && !tab.url && !internalPage(tab.id());
}

bool BrowserSession::showsHomePage() const {
    if (scope_ == BrowserScope::Incognito) return false;
    const auto& tabs = group().tabs();
    return tabs.size() == 1 && isBlank(tabs.front());
}

std::optional<BrowserInternalPage> BrowserSession::activeInternalPage() const {
    const auto* controller = activeController();
    return controller ? controller->internalPage() : std::nullopt;
}

double BrowserSession::activeZoom() const {
    const auto* controller = activeController();
    return controller ? controller->values().zoomLevel.value_or(1.0) : 1.0;
}

bool BrowserSession::hasActiveWebPage() const {
    const auto* controller = activeController();
    if (!controller || !controller->page()) return false;
    if (controller->runtime().error) return false;
    return !controller->internalPage();
}

BrowserWebPage* BrowserSession::activePage() const {
    const auto* controller = activeController();
    return controller ? controller->page() : nullptr;
}

BrowserTabRuntime BrowserSession::activeRuntime() const {
    const auto* controller = activeController();
    return controller ? controller->runtime() : BrowserTabRuntime{};
}

BrowserTabRuntime BrowserSession::runtime(const std::string& tabID) const {
    const auto* controller = tab(tabID);
    return controller ? controller->runtime() : BrowserTabRuntime{};
}

std::optional<BrowserInternalPage> BrowserSession::internalPage(const std::string& tabID) const {
    const auto* controller = tab(tabID);
    return controller ? controller->internalPage() : std::nullopt;
}

std::optional<double> BrowserSession::zoomLevel(const std::string& tabID) const {
    const auto* controller = tab(tabID);
    return controller ? controller->values().zoomLevel : std::nullopt;
}

QString BrowserSession::title(const BrowserTab& tab) const {
    if (const auto page = internalPage(tab.id()))
        return QString::fromStdString(std::string(BrowserInternalPages::title(*page)));
    if (tab.kind == BrowserTabKind::NewTab && !tab.url) {
        const auto text = scope_ == BrowserScope::Incognito ? incognitoNewTabTitle : BrowserAddressDisplay::newTabTitle;
        return QString::fromStdString(std::string(text));
    }
    return QString::fromStdString(BrowserAddressDisplay::tabTitle(tab.title, tab.url));
}

std::optional<QUrl> BrowserSession::displayedURL() const {
    const auto runtime = activeRuntime();
    if (runtime.pendingNavigation) return runtime.pendingNavigation->url;
    const auto tab = activeTab();
    return tab ? tab->url : std::nullopt;
}

std::optional<BrowserTabKind> BrowserSession::displayedKind() const {
    const auto runtime = activeRuntime();
    if (runtime.pendingNavigation) return runtime.pendingNavigation->kind;
    const auto tab = activeTab();
    return tab ? std::optional(tab->kind) : std::nullopt;
}

QString BrowserSession::addressDisplayText() const {
    if (!activeRuntime().pendingNavigation) {
        if (const auto page = activeInternalPage()) return QString::fromStdString(BrowserInternalPages::address(*page));
    }
    const bool showsQuery = displayedKind() == BrowserTabKind::SearchResults;
    return QString::fromStdString(BrowserAddressFieldText::displayText(displayedURL(), searchTemplate(), showsQuery));
}

QString BrowserSession::addressEditingText() const {
    if (!activeRuntime().pendingNavigation) {
        if (const auto page = activeInternalPage()) return QString::fromStdString(BrowserInternalPages::address(*page));
    }
    const bool showsQuery = displayedKind() == BrowserTabKind::SearchResults;
    return QString::fromStdString(BrowserAddressFieldText::editingText(displayedURL(), searchTemplate(), showsQuery));
}

BrowserSecurityState BrowserSession::securityState() const {
    const auto runtime = activeRuntime();
    return evaluateSecurityState(displayedURL(), runtime.committedURL, runtime.pendingNavigation.has_value(),
                                 runtime.error.has_value());
}

std::optional<QUrl> BrowserSession::bookmarkableURL() const {
    const auto tab = activeTab();
    if (!tab || !tab->url) return std::nullopt;
    const auto runtime = activeRuntime();
    if (runtime.pendingNavigation) return std::nullopt;
    if (runtime.committedURL != tab->url) return std::nullopt;
    return tab->url;
}

bool BrowserSession::isActiveBookmarked() const {
    const auto url = bookmarkableURL();
    if (!url) return false;
    for (const auto& bookmark : library_.state().bookmarks())
        if (bookmark.url == *url) return true;
    return false;
}

}  // namespace qiv
