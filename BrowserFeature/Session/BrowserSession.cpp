// The session's making, its announcements, its tabs' objects and the window's
// focus requests.
#include "BrowserFeature/Session/BrowserSession.h"

#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserPrompts.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Session/BrowserTabController.h"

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
      notices_(std::make_unique<BrowserNotices>(*this, StateWriter(*this))),
      prompts_(std::make_unique<BrowserPrompts>(*this, StateWriter(*this), std::move(openExternal),
                                                std::move(externalAppName))),
      sheets_(std::make_unique<BrowserSheets>(*this, StateWriter(*this))),
      document_(std::make_unique<BrowserDocumentCommands>(*this, StateWriter(*this))) {
    // Gives the first tabs their objects; nobody listens yet.
    adopt(state_->tabs);
    storedUnread_ = repository_ != nullptr;
    // Bookmarks and shortcuts feed derived state; the connection ends with the session.
    connect(&library_, &BrowserLibrary::changed, this, [this] { noteRevision(); });
    // The centre checks that the session still lives before every notice.
    if (downloads_)
        downloads_->attach(scope_, this,
                           [this](const BrowserDownloadNotice& notice) { notices_->showDownload(notice); });
    // Live pages over storage the factory renewed still read the old one.
    factory_.onStorageRenewed(this, [this] { remakeLivePages(); });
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
    hostChanges_.emplace_back(state_);
}

void BrowserSession::endChange() {
    hostChanges_.pop_back();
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
    preparePage();
    requestFocus(showsHomePage() ? BrowserFocusRequest::Target::HomeSearch : BrowserFocusRequest::Target::AddressBar);
}

void BrowserSession::reloadBypassingCache() {
    if (auto* controller = activeController()) controller->reload(true);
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

}  // namespace qiv
