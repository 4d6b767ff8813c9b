#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Library/BrowserClearDataModel.h"
#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Library/BrowserWebsiteDataClearing.h"
#include "BrowserFeature/PagePort/BrowserWebPageEvents.h"
#include "BrowserFeature/PagePort/BrowserWebPageFactory.h"
#include "BrowserFeature/Preferences/BrowserConfiguration.h"
#include "BrowserFeature/Preferences/BrowserPreferences.h"
#include "BrowserFeature/Preferences/BrowserPreferencesStoring.h"
#include "BrowserFeature/Preferences/BrowserSearchTemplate.h"
#include "BrowserFeature/Rules/BrowserVPNStatus.h"
#include "BrowserFeature/Search/BrowserSearchModel.h"
#include "BrowserFeature/Search/BrowserSecurityState.h"
#include "BrowserFeature/Search/BrowserSuggestionAction.h"
#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Session/BrowserBookmarkDraft.h"
#include "BrowserFeature/Session/BrowserFindState.h"
#include "BrowserFeature/Session/BrowserFocusRequest.h"
#include "BrowserFeature/Session/BrowserFormPrompt.h"
#include "BrowserFeature/Session/BrowserMenuAccount.h"
#include "BrowserFeature/Session/BrowserModal.h"
#include "BrowserFeature/Session/BrowserNotice.h"
#include "BrowserFeature/Session/BrowserOpenDisposition.h"
#include "BrowserFeature/Session/BrowserTabController.h"
#include "BrowserFeature/Session/BrowserTabHost.h"
#include "BrowserFeature/Session/BrowserTabRuntime.h"
#include "BrowserFeature/Session/BrowserWindowActions.h"
#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "DomainKit/Browser/BrowserClosedTabStack.h"
#include "DomainKit/Browser/BrowserInternalPage.h"
#include "DomainKit/Browser/BrowserLiveWebViewPool.h"
#include "DomainKit/Browser/BrowserTabRepository.h"
#include "DomainKit/Browser/BrowserTabs.h"
#include "DomainKit/Browser/BrowserTabsError.h"
#include "DomainKit/Browser/ResolveBrowserInputUseCase.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qiv {

class BrowserDocumentCommands;
class BrowserNotices;
class BrowserPrompts;
class BrowserSheets;

// The browsing model of one window scope: the main window's normal tabs, or
// one incognito window. Main thread only. Holds the ordered tabs, the closed
// tabs, restore and save, and the window's own state (find, notice, focus,
// configuration); each tab's live side is a BrowserTabController, which makes
// the tab's page through the factory and receives its reports, and the
// notices, the prompts, the sheets and the document commands are small
// objects of their own that a view takes alone; each changes the state only
// through the StateWriter the session made for it. Every change of the tab set goes through a
// BrowserTabs operation; rule failures are dropped, except the tab limit,
// which posts a notice.
//
// `changed` follows every real change of `state()`, of a tab's own values and
// of the library (the state's `revision` counts the last two); the finer
// signals follow the members the shell bridge copies between scopes. Derived
// members are computed from the state on each read.
//
// Only the normal scope reads and writes its tabs, through the repository,
// debounced by `saveDelay` on the injected sleeper; an incognito session drops
// any repository it is given. Once prepareForTermination() has handed back the
// tabs to write, the session writes nothing more; until the stored tabs have
// been read, it hands back none, so that a quit that early keeps them. Pages are made only for the
// visible, active web tab; the live pool evicts the rest, keeping each evicted
// page's interaction state for its next page. When the factory renews its
// storage, every live page is evicted the same way and the active one made
// again at once, so no open tab keeps reading the old storage.
//
// Given a download centre, the session registers there as the receiver of its
// scope's download notices (a newer session of the scope replaces it; the
// centre holds it weakly), cancels a closed tab's waiting confirmations and
// hands the notices' open and retry actions to it.
//
// `library`, `repository`, `factory`, `clock`, `sleeper`, `websiteData`,
// `preferencesStore` and `downloads` must outlive the session. Tasks it starts
// hold it weakly.
class BrowserSession final : public QObject, private BrowserTabHost {
    Q_OBJECT

public:
    struct State {
        BrowserTabs tabs;
        std::optional<BrowserNotice> notice;
        std::optional<QUrl> pendingExternalURL;
        QString pendingExternalAppName;
        std::optional<BrowserFormPrompt> pendingFormPrompt;
        BrowserFocusRequest focusRequest;
        BrowserFindState find;
        // Raised for each page made or torn down.
        int pageGeneration = 0;
        // Raised for each change held outside this state: a tab's own
        // values, the library, a search model.
        int revision = 0;
        BrowserClosedTabStack closedTabs;
        std::optional<BrowserModal> modal;
        // Set from outside; not owned.
        BrowserTranslationModel* translation = nullptr;
        BrowserVPNStatus vpnStatus;
        std::optional<BrowserMenuAccount> menuAccount;
        // An incognito session that closed its last tab; never set back.
        bool isEnded = false;
        BrowserPreferences preferences;
        BrowserConfiguration configuration;

        bool operator==(const State&) const = default;
    };

    using Edit = AnnouncedState<State>::Edit;

    // What the session's own objects (its notices, prompts, sheets and
    // document commands) may do beyond its public operations: change its
    // state, announced once the edit ends, and reach what it was made with.
    // Only the session makes one, for each of them.
    class StateWriter {
    public:
        Edit edit() const { return session_->state_.edit(); }
        const Clock& clock() const { return session_->clock_; }
        BrowserWebsiteDataClearing* websiteData() const { return session_->websiteData_; }

    private:
        friend class BrowserSession;
        explicit StateWriter(BrowserSession& session) : session_(&session) {}

        BrowserSession* session_;
    };

    using MakeID = std::function<std::string()>;
    using OpenExternal = std::function<bool(const QUrl&)>;
    using ExternalAppName = std::function<std::optional<QString>(const QUrl&)>;
    using SearchFactory = std::function<std::unique_ptr<BrowserSearchModel>()>;

    static constexpr Nanoseconds defaultSaveDelay{300'000'000};

    // A new random id: a UUID in upper case, without braces.
    static std::string newID();

    // `makeID` empty means newID. The clock gives every time stamp; the
    // sleeper times the debounced save.
    BrowserSession(BrowserConfiguration configuration, BrowserLibrary& library, BrowserTabRepository* repository,
                   BrowserWebPageFactory& factory, const Clock& clock, Sleeper& sleeper, MakeID makeID,
                   OpenExternal openExternal, ExternalAppName externalAppName, Nanoseconds saveDelay,
                   BrowserScope scope, BrowserWebsiteDataClearing* websiteData = nullptr,
                   BrowserPreferencesStoring* preferencesStore = nullptr, BrowserDownloadCenter* downloads = nullptr,
                   QObject* parent = nullptr);
    ~BrowserSession() override;

    const State& state() const { return state_.get(); }
    BrowserScope scope() const { return scope_; }
    BrowserLibrary& library() const { return library_; }
    // The application's download centre; may be absent.
    BrowserDownloadCenter* downloads() const { return downloads_; }
    const BrowserWindowActions& actions() const { return actions_; }
    // The window's notices, prompts, sheets and document commands, for the views that draw them.
    BrowserNotices& notices() const { return *notices_; }
    BrowserPrompts& prompts() const { return *prompts_; }
    BrowserSheets& sheets() const { return *sheets_; }
    BrowserDocumentCommands& documentCommands() const { return *document_; }
    // The live side of a tab of this session's group; none for any other id.
    BrowserTabController* tab(const std::string& tabID) const;

    // Set from outside.
    void setTranslation(BrowserTranslationModel* translation);
    void setVPNStatus(const BrowserVPNStatus& status);
    void setMenuAccount(const std::optional<BrowserMenuAccount>& account);
    // Saved when any field differs.
    void setPreferences(const BrowserPreferences& preferences);
    void setActions(BrowserWindowActions actions) { actions_ = std::move(actions); }
    void setOnSessionEnded(std::function<void()> onEnded) { onSessionEnded_ = std::move(onEnded); }
    void setSearchFactory(SearchFactory factory) { searchFactory_ = std::move(factory); }

    std::optional<std::string> activeTabID() const;
    BrowserSearchModel* activeSearch() const;
    BrowserSearchModel* searchModel(const std::string& tabID) const;
    // Clears every tab's search model; they stay registered.
    void clearSearch();

    // Restore and save.
    // Reads the stored normal tabs once and merges them in front of the current ones.
    QCoro::Task<void> restore();
    void setVisible(bool visible);
    bool isVisible() const { return isVisible_; }
    // Gives the visible, active web tab its live page.
    void ensureActivePage() override;
    // The normal group as written: without tabs that show an internal page.
    BrowserTabGroup persistableGroup() const;
    QCoro::Task<void> flush();
    // Stops the waiting save for good and returns what the caller writes now:
    // nothing while the stored tabs are unread (restore has not read them).
    std::optional<BrowserTabGroup> prepareForTermination();

    // Derived display state.
    const BrowserTabGroup& group() const;
    const std::vector<BrowserTab>& normalTabs() const { return group().tabs(); }
    std::optional<BrowserTab> activeTab() const;
    BrowserSearchTemplate searchTemplate() const override;
    // The one tab of a normal group is blank.
    bool showsHomePage() const;
    std::optional<BrowserInternalPage> activeInternalPage() const;
    double activeZoom() const;
    bool hasActiveWebPage() const;
    // None while the page was made ahead (below).
    BrowserWebPage* activePage() const;
    // The active tab's page while it was made ahead of the tab's address and
    // has loaded nothing; none otherwise.
    BrowserWebPage* preparedPage() const;
    BrowserTabRuntime activeRuntime() const;
    BrowserTabRuntime runtime(const std::string& tabID) const;
    std::optional<BrowserInternalPage> internalPage(const std::string& tabID) const;
    // None at actual size.
    std::optional<double> zoomLevel(const std::string& tabID) const;
    std::vector<std::string> liveTabIDs() const { return pool_.live(); }
    QString title(const BrowserTab& tab) const;
    // The pending navigation's address, else the active tab's.
    std::optional<QUrl> displayedURL() const;
    QString addressDisplayText() const;
    QString addressEditingText() const;
    BrowserSecurityState securityState() const;
    // The active tab's address once its page committed exactly that.
    std::optional<QUrl> bookmarkableURL() const;
    bool isActiveBookmarked() const;

    // Opening and submitting. Only http(s) addresses reach a tab.
    void open(const QUrl& url, std::optional<BrowserTabKind> kind, BrowserOpenDisposition disposition,
              const std::optional<std::string>& openerID = std::nullopt, bool background = false);
    void submit(const QString& text, BrowserOpenDisposition disposition);
    void perform(const BrowserSuggestionAction& action, BrowserOpenDisposition disposition);
    void search(const QString& text, BrowserOpenDisposition disposition);
    void openInternalPage(BrowserInternalPage page);
    void openInIncognito(const QUrl& url);
    void clearAllHistory();

    // Tab commands.
    void newTab();
    // The user is about to type an address (a new tab, the location command,
    // typing in an address field, a click into one): the engine readies what
    // a page needs, and in a window with no live page the active blank tab
    // makes its page ahead (the window keeps its view covered until the tab
    // has an address).
    void preparePage();
    void requestFocus(BrowserFocusRequest::Target target);
    void goHome();
    void selectTab(const std::string& tabID);
    void selectNextTab() { selectAdjacent(+1); }
    void selectPreviousTab() { selectAdjacent(-1); }
    void moveTab(const std::string& tabID, int to);
    void closeTab(const std::string& tabID);
    void closeActiveTab();
    void closeAllTabs();
    void reopenClosedTab();

    // The active tab's page history. Reload is also the error page's retry.
    void reload();
    // A reload that fetches everything again rather than from the cache.
    void reloadBypassingCache();
    // Asks before a restored page's held-back form is sent again.
    void requestResubmitAfterRestore();
    void stopLoading();
    void goBack();
    void goForward();

    // Focus and the window's small tools.
    void focusLocation();
    void showDownloads();

    // The error page of a form that was held back: load the address afresh.
    void reopenWithoutResubmitting();

    // Configuration after construction: the tab and live-page limits never change.
    void updateConfiguration(const BrowserConfiguration& configuration);
    void updateRemoteConfiguration(const AppConfig& config);
    // Keeps the first ten usable https entries with distinct addresses.
    void updateDefaultShortcuts(const std::vector<BrowserShortcut>& shortcuts);

    // Entry points. The address typed text opens in the incognito window.
    std::optional<QUrl> incognitoTarget(const QString& text) const;
    void openInIncognito(const QString& text);
    void openFromMenu(const QUrl& url);

    // Memory pressure: tears down every live page but the active tab's, those
    // with active media and those that have not committed their first
    // document yet, keeping each one's interaction state.
    void reclaimMemory();

    // Reports as if from a tab's page, handed to the tab's object; a page
    // itself reports there directly. Dropped for a tab not in the group.
    void pageDidUpdate(const std::string& tabID, const BrowserPageUpdate& update);
    void pageUserNavigationDidEnd(const std::string& tabID, const BrowserUserNavigationEnd& end);
    void pageDidCommit(const std::string& tabID, const QUrl& url);
    void pageDidChangeSameDocumentURL(const std::string& tabID, const QUrl& url);
    void pageRequestsFormConfirmation(const std::string& tabID, BrowserFormPromptKind kind);
    void pageDidNotSendForm(const std::string& tabID);
    void pageBlockedResubmissionDuringRestore(const std::string& tabID);
    void pageRequestsNewTab(const std::string& tabID, const QUrl& url, bool background);
    void pageRequestsExternalOpen(const std::string& tabID, const QUrl& url);
    void pageDidFail(const std::string& tabID, const BrowserPageError& error);
    void pageDidTurnNavigationIntoDownload(const std::string& tabID, const std::optional<QUrl>& url);
    void pageContentProcessDidTerminate(const std::string& tabID);
    void pageDidReceiveFindCommand(const std::string& tabID, BrowserFindCommand command);

Q_SIGNALS:
    void changed();
    void preferencesChanged();
    void configurationChanged();
    void vpnStatusChanged();
    void modalChanged();

private:
    Edit edit() { return state_.edit(); }
    void announce(const State& previous);
    // Something held outside the state changed.
    void noteRevision();
    template <class Report>
    void report(const std::string& tabID, Report&& deliver) {
        if (auto* controller = tab(tabID)) deliver(*controller);
    }

    // BrowserTabHost.
    void beginChange() override;
    void endChange() override;
    std::optional<BrowserTab> tabRecord(const std::string& tabID) const override;
    bool rewriteTab(const BrowserTab& tab, const BrowserTab::Changes& changes) override;
    bool isActiveTab(const std::string& tabID) const override;
    bool isEnded() const override { return state_->isEnded; }
    void tabValuesChanged() override { noteRevision(); }
    void tabPagesChanged() override;
    void releaseLivePage(const std::string& tabID) override { pool_.release(tabID); }
    void openFromPage(const std::string& openerID, const QUrl& url, bool background) override;
    void askFormConfirmation(const BrowserFormPrompt& prompt) override;
    void tellFormNotSent() override;
    void askExternalOpen(const QUrl& url) override;
    void performFindCommand(BrowserFindCommand command) override;

    BrowserTab blankTab(BrowserTabKind kind = BrowserTabKind::NewTab) const;
    bool isBlank(const BrowserTab& tab) const;
    BrowserTabController* activeController() const;
    std::optional<BrowserTabKind> displayedKind() const;
    bool addTab(const BrowserTab& tab, const std::optional<std::string>& openedFrom);
    // Holds `tabs` and gives each tab of the group its object; the objects of
    // tabs that left it go, their pages torn down.
    void adopt(const BrowserTabs& tabs);
    void tearDownPage(const std::string& tabID);
    void evict(const std::vector<std::string>& tabIDs);
    void prepareFirstPage();
    // The factory renewed its storage: every live page is made again in it,
    // keeping its interaction state.
    void remakeLivePages();
    std::set<std::string> tabsWhere(bool (BrowserTabController::*holds)() const) const;
    std::set<std::string> mediaPinned() const;
    // Live pages that have committed no document yet, nor failed.
    std::set<std::string> firstDocumentLoading() const;
    void scheduleSave();
    void selectAdjacent(int offset);
    void endSession();

    AnnouncedState<State> state_;
    const BrowserScope scope_;
    BrowserLibrary& library_;
    BrowserTabRepository* const repository_;
    BrowserWebPageFactory& factory_;
    const Clock& clock_;
    Sleeper& sleeper_;
    const MakeID makeID_;
    const Nanoseconds saveDelay_;
    BrowserWebsiteDataClearing* const websiteData_;
    BrowserPreferencesStoring* const preferencesStore_;
    BrowserDownloadCenter* const downloads_;
    const ResolveBrowserInputUseCase resolver_;

    BrowserWindowActions actions_;
    std::function<void()> onSessionEnded_;
    SearchFactory searchFactory_;
    std::map<std::string, std::unique_ptr<BrowserTabController>> controllers_;
    BrowserLiveWebViewPool pool_;
    std::unique_ptr<BrowserNotices> notices_;
    std::unique_ptr<BrowserPrompts> prompts_;
    std::unique_ptr<BrowserSheets> sheets_;
    std::unique_ptr<BrowserDocumentCommands> document_;
    TaskHandle saveTask_;
    bool isVisible_ = false;
    bool terminated_ = false;
    // Set while the repository holds tabs this session has not read.
    bool storedUnread_ = false;
    // The open changes of the tabs' objects, innermost last; the state's own
    // nesting announces once, when the outermost ends.
    std::list<Edit> hostChanges_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
