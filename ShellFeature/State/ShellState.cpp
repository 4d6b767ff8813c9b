#include "ShellFeature/State/ShellState.h"

#include "CoreKit/Unicode.h"
#include "ShellFeature/Pages/SidebarLayoutPolicy.h"

namespace qiv {

namespace {

using C = ShellCommand;
using ShellStateD = SidebarDestination;

// Pages that live in other windows than the main one.
bool livesOutsideMainWindow(DesignFrame frame) {
    return !sidebarOwner(frame).has_value();
}

}  // namespace

ShellState::ShellState(SidebarPreferenceStoring& preferenceStore, ShellAccountSummary account,
                       SidebarDestination selection, double windowWidth, QObject* parent)
    : QObject(parent), preferenceStore_(preferenceStore) {
    auto initial = state_.edit();
    initial->selection = selection;
    initial->sidebarPreference = preferenceStore_.loadSidebarPreference();
    initial->windowWidth = windowWidth;
    initial->account = std::move(account);
}

void ShellState::setAccount(ShellAccountSummary account) {
    mutate([&](State& s) { s.account = std::move(account); });
}

void ShellState::setUnreadMessages(std::int64_t count) {
    mutate([&](State& s) { s.unreadMessages = count; });
}

void ShellState::setSearchText(QString text) {
    mutate([&](State& s) { s.searchText = std::move(text); });
}

void ShellState::setWindowWidth(double width) {
    mutate([&](State& s) { s.windowWidth = width; });
}

std::optional<DesignFrame> ShellState::currentFrame() const {
    const auto route = state_->routes.find(state_->selection);
    if (route != state_->routes.end()) return route->second;
    return rootFrame(state_->selection);
}

QStringList ShellState::titleSegments() const {
    if (const std::optional<DesignFrame> frame = currentFrame()) return breadcrumb(*frame);
    return {rootTitle(state_->selection)};
}

bool ShellState::isSidebarCollapsed() const {
    return SidebarLayoutPolicy::isCollapsed(state_->windowWidth, state_->sidebarPreference);
}

bool ShellState::stacksTwoColumnPages() const {
    return SidebarLayoutPolicy::stacksTwoColumnPages(state_->windowWidth, isSidebarCollapsed());
}

bool ShellState::showsGlobalSearch() const {
    return state_->selection != ShellStateD::Browser;
}

bool ShellState::perform(ShellCommand command) {
    if (isBrowserCommand(command)) return performBrowserCommand(command);
    switch (command) {
        case C::FocusSearch: focusSearch(); return true;
        case C::ToggleSidebar: toggleSidebar(); return true;
        case C::ToggleConnection:
        case C::SwitchToAutoFastest: return connection_ ? connection_->perform(command) : false;
        case C::CheckForUpdates:
        case C::UploadDiagnostics:
        case C::TermsOfService:
        case C::PrivacyPolicy: return support_ ? support_->perform(command) : false;
        case C::ShowBrowser:
        case C::ShowCollections:
        case C::ShowVPN:
        case C::ShowMe: select(*sidebarDestination(command)); return true;
        case C::ShowAllHistory:
        case C::ShowBookmarks:
            select(ShellStateD::Collections);
            // The library page follows the browser; the collections page shows either way.
            if (browser_) browser_->perform(command);
            return true;
        case C::About:
        case C::Settings:
        case C::ChooseNode:
        case C::SpeedTest:
        case C::Faq:
        case C::ContactSupport: open(*destinationFrame(command)); return true;
        default: return false;  // system-provided, or for the application object or the key window
    }
}

bool ShellState::performBrowserCommand(ShellCommand command) {
    if (!browser_) {
        if (command == C::Downloads) {
            open(DesignFrame::M18);
            return true;
        }
        if (switchesToBrowser(command)) {
            select(ShellStateD::Browser);
            return true;
        }
        return false;
    }
    if (switchesToBrowser(command)) {
        if (state_->selection != ShellStateD::Browser) {
            mutate([](State& s) {
                s.routes.erase(ShellStateD::Browser);
                s.selection = ShellStateD::Browser;
            });
        }
        if (command == C::OpenLocation) {
            browser_->focusLocation();
            return true;
        }
        return browser_->perform(command);
    }
    if (command == C::NewIncognitoWindow) return browser_->perform(command);
    // Acts only on a browser the user can see; a refused close tab lets the
    // menu close the key window instead.
    if (state_->selection != ShellStateD::Browser) return false;
    return browser_->perform(command);
}

void ShellState::select(SidebarDestination destination) {
    const bool toBrowser = destination == SidebarDestination::Browser && state_->selection != destination;
    mutate([&](State& s) {
        if (s.selection == destination) s.routes.erase(destination);
        s.selection = destination;
    });
    if (toBrowser && browser_) browser_->anticipateBrowsing();
}

void ShellState::anticipate(SidebarDestination destination) {
    if (destination == SidebarDestination::Browser && browser_) browser_->anticipateBrowsing();
}

void ShellState::open(DesignFrame frame) {
    if (livesOutsideMainWindow(frame)) return;
    const SidebarDestination owner = *sidebarOwner(frame);
    mutate([&](State& s) {
        if (rootFrame(owner) == frame) {
            s.routes.erase(owner);
        } else {
            s.routes[owner] = frame;
        }
        s.selection = owner;
    });
}

void ShellState::goToBreadcrumbParent() {
    const std::optional<DesignFrame> frame = currentFrame();
    if (!frame) return;
    if (const std::optional<DesignFrame> parent = breadcrumbParent(*frame)) open(*parent);
}

void ShellState::openProfile() {
    open(DesignFrame::M21);
}

void ShellState::toggleSidebar() {
    const SidebarPreference next = SidebarLayoutPolicy::toggled(state_->windowWidth, state_->sidebarPreference);
    mutate([&](State& s) { s.sidebarPreference = next; });
    preferenceStore_.saveSidebarPreference(next);
}

void ShellState::rebuildPage() {
    mutate([](State& s) { ++s.pageRevision; });
}

void ShellState::focusSearch() {
    if (modalHost_.isPresenting()) return;
    if (state_->selection == ShellStateD::Browser && browser_) {
        browser_->focusLocation();
        return;
    }
    mutate([](State& s) { ++s.searchFocusRequest; });
}

std::optional<QString> ShellState::submitSearch() {
    const QString text = QString::fromStdString(unicode::trimWhitespace(state_->searchText.toStdString()));
    if (text.isEmpty()) return std::nullopt;
    mutate([&](State& s) {
        s.lastSubmittedQuery = text;
        s.searchText.clear();
        s.routes.erase(ShellStateD::Browser);
        s.selection = ShellStateD::Browser;
    });
    if (browser_) browser_->openInput(text);
    return text;
}

ShellNotificationDestination ShellState::openNotification(const QString& identifier) {
    const ShellNotificationDestination destination = notificationDestination(identifier);
    switch (destination) {
        case ShellNotificationDestination::Downloads: performBrowserCommand(C::Downloads); break;
        case ShellNotificationDestination::VPN:
            if (state_->selection != ShellStateD::VPN) select(ShellStateD::VPN);
            break;
        case ShellNotificationDestination::Account:
            if (state_->selection != ShellStateD::Me) select(ShellStateD::Me);
            break;
        case ShellNotificationDestination::Stay: break;
    }
    return destination;
}

}  // namespace qiv
