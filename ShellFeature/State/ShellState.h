#pragma once

#include "CoreKit/AnnouncedState.h"
#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/Pages/SidebarDestination.h"
#include "ShellFeature/Pages/SidebarPreference.h"
#include "ShellFeature/Pages/SidebarPreferenceStoring.h"
#include "ShellFeature/State/ShellAccountSummary.h"
#include "ShellFeature/State/ShellBrowserRouting.h"
#include "ShellFeature/State/ShellConnectionRouting.h"
#include "ShellFeature/State/ShellNotificationDestination.h"
#include "ShellFeature/State/ShellSupportRouting.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace qiv {

// The main window's frame: which destination is selected and which page each
// shows, the sidebar's layout inputs, the title-bar search, the account card
// and badge, and the window-modal host. Every command of the menus, shortcuts,
// global hotkeys, tray panel and clicked notifications acts on the main window
// through it. Feature commands go to three routers the bridges attach later,
// held weakly: a router that is gone counts as absent, and its commands take
// fixed fall-backs. Only the sidebar preference is persisted. One instance per
// process; main thread only.
class ShellState : public QObject {
    Q_OBJECT

public:
    struct State {
        SidebarDestination selection = SidebarDestination::Browser;
        // A destination's page when it is not the destination's root page;
        // always a page the destination owns. Never an entry for collections.
        std::map<SidebarDestination, DesignFrame> routes;
        SidebarPreference sidebarPreference = SidebarPreference::Automatic;
        // The main window's content width, kept current by the main shell view.
        double windowWidth = 0;
        QString searchText;
        // Each increment asks the title-bar search field to take keyboard focus.
        std::int64_t searchFocusRequest = 0;
        std::optional<QString> lastSubmittedQuery;
        ShellAccountSummary account;
        std::int64_t unreadMessages = 0;
        // Each increment asks the content to build the shown page again.
        std::int64_t pageRevision = 0;

        bool operator==(const State&) const = default;
    };

    // Reads the sidebar preference once from `preferenceStore`, which must outlive the state.
    ShellState(SidebarPreferenceStoring& preferenceStore, ShellAccountSummary account, SidebarDestination selection,
               double windowWidth, QObject* parent = nullptr);

    const State& state() const { return state_.get(); }
    ShellWindowModalHost& modalHost() { return modalHost_; }

    ShellBrowserRouting* browser() const { return browser_; }
    ShellConnectionRouting* connection() const { return connection_; }
    ShellSupportRouting* support() const { return support_; }
    void setBrowser(ShellBrowserRouting* router) { browser_ = router; }
    void setConnection(ShellConnectionRouting* router) { connection_ = router; }
    void setSupport(ShellSupportRouting* router) { support_ = router; }

    // Written by their owners: the bridges, the search field and the main shell view.
    void setAccount(ShellAccountSummary account);
    void setUnreadMessages(std::int64_t count);
    void setSearchText(QString text);
    void setWindowWidth(double width);

    // The selected destination's route, else its root page (none for collections).
    std::optional<DesignFrame> currentFrame() const;
    // The current page's breadcrumb, else the destination's root title.
    QStringList titleSegments() const;
    bool isSidebarCollapsed() const;
    bool stacksTwoColumnPages() const;
    // The title bar shows its own search field everywhere but in the browser.
    bool showsGlobalSearch() const;

    // Routes one command; whether the main window took it (the caller then
    // brings the window forward). Does not consult the modal host: commands
    // from hotkeys and the tray act under a layer too.
    bool perform(ShellCommand command);
    // Selecting the selected destination again returns it to its root page.
    // Choosing the browser from elsewhere has it ready its first page.
    void select(SidebarDestination destination);
    // The pointer is on a destination's sidebar entry: the browser's readies
    // what its first page needs.
    void anticipate(SidebarDestination destination);
    // Shows the page under its owner; pages of other windows are ignored.
    void open(DesignFrame frame);
    void goToBreadcrumbParent();
    void openProfile();
    // An explicit choice from then on; saved at once.
    void toggleSidebar();
    // Nothing while a window-modal layer is shown.
    void focusSearch();
    // The page shown is built again (a feature would now answer another one:
    // the account gate came or went).
    void rebuildPage();
    // The trimmed search text sent to the browser, or none when it is blank.
    std::optional<QString> submitSearch();
    // Acts on a clicked notification; bringing the window forward is the caller's.
    ShellNotificationDestination openNotification(const QString& identifier);

Q_SIGNALS:
    void changed();

private:
    template <class Change>
    void mutate(Change change) {
        state_.mutate(std::move(change));
    }
    bool performBrowserCommand(ShellCommand command);

    SidebarPreferenceStoring& preferenceStore_;
    AnnouncedState<State> state_{[this] { Q_EMIT changed(); }};
    ShellWindowModalHost modalHost_;
    QPointer<ShellBrowserRouting> browser_;
    QPointer<ShellConnectionRouting> connection_;
    QPointer<ShellSupportRouting> support_;
};

}  // namespace qiv
