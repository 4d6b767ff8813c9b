#include "BrowserFeature/Session/BrowserSession.h"

#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Search/BrowserAddressFieldText.h"
#include "BrowserFeature/Preferences/BrowserSearchEngineChoice.h"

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
      state_{.tabs = initialTabs(orNewID(makeID), clock, configuration.maxTabs, scope),
             .closedTabs = BrowserClosedTabStack(BrowserClosedTabStack::defaultLimit),
             .preferences = loadPreferences(preferencesStore),
             .configuration = configuration},
      scope_(scope),
      library_(library),
      // Incognito tabs are never read or written, whatever was passed.
      repository_(scope == BrowserScope::Normal ? repository : nullptr),
      factory_(factory),
      clock_(clock),
      sleeper_(sleeper),
      makeID_(orNewID(std::move(makeID))),
      openExternal_(std::move(openExternal)),
      externalAppName_(std::move(externalAppName)),
      saveDelay_(saveDelay),
      websiteData_(websiteData),
      preferencesStore_(preferencesStore),
      downloads_(downloads),
      pool_(std::max(1, configuration.maxLiveWebViews)) {
    // Bookmarks and shortcuts feed derived state; the connection ends with the session.
    connect(&library_, &BrowserLibrary::changed, this, [this] {
        if (changeDepth_ > 0) {
            announce_ = true;
        } else {
            Q_EMIT changed();
        }
    });
    // The centre checks that the session still lives before every notice.
    if (downloads_)
        downloads_->attach(scope_, this, [this](const BrowserDownloadNotice& notice) { showDownloadNotice(notice); });
}

BrowserSession::~BrowserSession() {
    lifetime_.end();
    saveTask_.cancel();
    for (auto& [id, page] : pages_) page->tearDown();
    pages_.clear();
}

BrowserSession::Change::Change(BrowserSession& session) : session_(session) {
    if (session_.changeDepth_++ == 0) session_.changeBase_ = session_.state_;
}

BrowserSession::Change::~Change() {
    if (--session_.changeDepth_ > 0) return;
    const State before = std::move(*session_.changeBase_);
    session_.changeBase_.reset();
    session_.publish(before);
}

void BrowserSession::publish(const State& before) {
    const bool differs = !(before == state_);
    const bool announced = std::exchange(announce_, false);
    if (!differs && !announced) return;
    if (!(before.preferences == state_.preferences)) Q_EMIT preferencesChanged();
    if (!(before.configuration == state_.configuration)) Q_EMIT configurationChanged();
    if (!(before.vpnStatus == state_.vpnStatus)) Q_EMIT vpnStatusChanged();
    if (!(before.modal == state_.modal)) Q_EMIT modalChanged();
    Q_EMIT changed();
}

void BrowserSession::setTranslation(BrowserTranslationModel* translation) {
    Change change(*this);
    state_.translation = translation;
}

void BrowserSession::setVPNStatus(const BrowserVPNStatus& status) {
    Change change(*this);
    state_.vpnStatus = status;
}

void BrowserSession::setMenuAccount(const std::optional<BrowserMenuAccount>& account) {
    Change change(*this);
    state_.menuAccount = account;
}

void BrowserSession::setPreferences(const BrowserPreferences& preferences) {
    if (preferences == state_.preferences) return;
    Change change(*this);
    state_.preferences = preferences;
    if (preferencesStore_) preferencesStore_->saveBrowserPreferences(preferences);
}

QString BrowserSession::externalOpenMessage() const {
    QString message = QStringLiteral("此网页想要打开「") + state_.pendingExternalAppName + QStringLiteral("」。");
    if (scope_ == BrowserScope::Incognito) message += QStringLiteral("\n离开无痕模式后，该应用可以看到这次访问");
    return message;
}

std::optional<std::string> BrowserSession::activeTabID() const {
    return group().activeTabID();
}

BrowserSearchModel* BrowserSession::activeSearch() const {
    const auto id = activeTabID();
    return id ? searchModel(*id) : nullptr;
}

BrowserSearchModel* BrowserSession::searchModel(const std::string& tabID) const {
    const auto found = searchModels_.find(tabID);
    return found == searchModels_.end() ? nullptr : found->second.get();
}

void BrowserSession::clearSearch() {
    for (auto& [id, model] : searchModels_) model->clear();
}

BrowserClearDataModel& BrowserSession::clearData() {
    if (!clearData_) {
        const auto alive = lifetime_.watch();
        clearData_ = std::make_unique<BrowserClearDataModel>(library_, websiteData_, clock_, [this, alive] {
            if (!alive) return;
            Change change(*this);
            state_.closedTabs = BrowserClosedTabStack(BrowserClosedTabStack::defaultLimit);
        });
    }
    return *clearData_;
}

// Derived display state.

const BrowserTabGroup& BrowserSession::group() const {
    return state_.tabs.group(scope_);
}

std::optional<BrowserTab> BrowserSession::activeTab() const {
    return group().activeTab();
}

BrowserSearchTemplate BrowserSession::searchTemplate() const {
    if (const auto text = searchTemplateText(state_.preferences.engine)) return BrowserSearchTemplate(std::string(*text));
    return state_.configuration.searchTemplate;
}

bool BrowserSession::isBlank(const BrowserTab& tab) const {
    return tab.kind == BrowserTabKind::NewTab && !tab.url && !state_.internalPages.contains(tab.id());
}

bool BrowserSession::showsHomePage() const {
    if (scope_ == BrowserScope::Incognito) return false;
    const auto& tabs = group().tabs();
    return tabs.size() == 1 && isBlank(tabs.front());
}

std::optional<BrowserInternalPage> BrowserSession::activeInternalPage() const {
    const auto id = activeTabID();
    if (!id) return std::nullopt;
    const auto found = state_.internalPages.find(*id);
    if (found == state_.internalPages.end()) return std::nullopt;
    return found->second;
}

double BrowserSession::activeZoom() const {
    const auto id = activeTabID();
    if (!id) return 1.0;
    const auto found = state_.zoomLevels.find(*id);
    return found == state_.zoomLevels.end() ? 1.0 : found->second;
}

bool BrowserSession::hasActiveWebPage() const {
    const auto id = activeTabID();
    if (!id || !pages_.contains(*id)) return false;
    if (runtime(*id).error) return false;
    return !activeInternalPage();
}

BrowserWebPage* BrowserSession::activePage() const {
    const auto id = activeTabID();
    if (!id) return nullptr;
    const auto found = pages_.find(*id);
    return found == pages_.end() ? nullptr : found->second.get();
}

BrowserTabRuntime BrowserSession::activeRuntime() const {
    const auto id = activeTabID();
    return id ? runtime(*id) : BrowserTabRuntime{};
}

BrowserTabRuntime BrowserSession::runtime(const std::string& tabID) const {
    const auto found = state_.runtimes.find(tabID);
    return found == state_.runtimes.end() ? BrowserTabRuntime{} : found->second;
}

QString BrowserSession::title(const BrowserTab& tab) const {
    if (const auto found = state_.internalPages.find(tab.id()); found != state_.internalPages.end())
        return QString::fromStdString(std::string(BrowserInternalPages::title(found->second)));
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
