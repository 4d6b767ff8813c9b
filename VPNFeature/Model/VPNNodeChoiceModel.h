#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "VPNFeature/Model/VPNModelHooks.h"
#include "VPNFeature/Model/VPNServices.h"
#include "VPNFeature/Presentation/NodePill.h"
#include "VPNFeature/State/PendingPin.h"
#include "VPNFeature/State/VPNNodeChoiceState.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <optional>

namespace qiv {

class VPNReconnecting;

// Where the VPN goes out: the profile, the node catalogue with its pin, the
// areas of the inbound lines, the recent places, the server list on screen
// and the exit IP of the running line. It knows nothing of the connection: a
// new place is handed to its reconnecting port, which decides when the pin
// runs (alone, without a port, a pin runs at once). Main thread; every task
// it starts checks that the model lives after each await, and account work
// that no sign-out reset came in between.
class VPNNodeChoiceModel final : public QObject {
    Q_OBJECT

public:
    using State = VPNNodeChoiceState;
    using LoadState = qiv::LoadState;

    // Reads the recent places from the local store; nothing is loaded.
    // Of `hooks` it uses `navigate`.
    explicit VPNNodeChoiceModel(VPNServices services, VPNModelHooks hooks = {}, QObject* parent = nullptr);
    ~VPNNodeChoiceModel() override;

    const State& state() const { return state_.get(); }

    // Who carries out a new place; none: a pin runs at once. Not owned.
    void setReconnecting(VPNReconnecting* port) { reconnecting_ = port; }

    // ---- loads; none of them throws
    QCoro::Task<void> refresh();
    QCoro::Task<void> reloadProfile();
    QCoro::Task<void> reloadCatalog();
    // A failure keeps areas already shown.
    QCoro::Task<void> loadAreas();
    // Forgets the account's places, profile, catalogue, lists, exit IP and
    // pin in flight; what its work brings back afterwards is dropped.
    void resetForSignOut();

    // ---- read from the state
    std::optional<PinnedScope> pinnedScope() const { return state().pinnedScope(); }
    QString countryName(const std::string& code) const { return state().countryName(code); }
    std::optional<QString> provinceName(const std::optional<std::string>& code) const {
        return state().provinceName(code);
    }
    QString placeLabel(const Node& node) const { return state().placeLabel(node); }
    bool isCurrentPin(const PinTarget& target) const { return state().isCurrentPin(target); }
    bool isPinnedRegion(const std::string& countryCode) const { return state().isPinnedRegion(countryCode); }
    std::optional<std::string> pinnedServerId() const { return state().pinnedServerId(); }
    std::optional<std::string> pinnedServerCountry() const { return state().pinnedServerCountry(); }
    bool isServerListAutoPinned(const ServerListTarget& target) const { return state().isServerListAutoPinned(target); }

    // ---- pinning and place selection
    void selectAuto();
    void selectCountry(const CountrySummary& country);
    void selectProvince(const ProvinceSummary& province);
    void selectFastestProvince();
    void selectRecent(const RecentNodeEntry& entry);
    void selectServer(const Node& node);
    void selectServerListAuto();
    // The pin itself: the backend, then the catalogue and the profile again;
    // `afterPinned` runs once both are in, before the success toast. A
    // failure shows its toast and reloads the profile only.
    QCoro::Task<void> pin(PendingPin pending, std::function<void()> afterPinned);
    // The connected place of a pinned connection goes to the front of the
    // recent places.
    void recordRecent(const TunnelProfile& profile);

    // ---- server lists
    void openNodeSelection(const std::optional<std::string>& preferServersOf);
    void openServerList(const CountrySummary& country);
    void openServerList(const ProvinceSummary& province);
    void closeServerList();
    // The node pill was clicked: a place under maintenance opens its country's servers.
    void openNodeSelectionFromPill(const NodePill& pill);

    // ---- exit IP of the running line
    // A new fetch replaces a running one; the result is kept when `keeps`
    // still says so when it comes.
    void refreshExitIP(std::function<bool()> keeps);
    void clearExitIP();
    // Ends a running fetch.
    void stopExitIP();

    // Opens a page of the VPN feature, through the hooks.
    void navigate(DesignFrame frame) const {
        if (navigate_) navigate_(frame);
    }

Q_SIGNALS:
    void changed();
    // A catalogue came in.
    void catalogReloaded();
    // A text for the page's toast.
    void toastRequested(QString text);

private:
    void requestPin(PendingPin pending, bool connectAfterPin);
    void setServerList(ServerListTarget list);
    QCoro::Task<void> fetchExitIP(int fetch, std::function<bool()> keeps, CancelToken token);

    VPNServices services_;
    AnnouncedState<State> state_;
    std::function<void(DesignFrame)> navigate_;
    VPNReconnecting* reconnecting_ = nullptr;
    std::optional<TaskHandle> exitIPTask_;
    // Number of the latest exit-IP fetch; only it clears the fetching flag.
    int exitIPFetch_ = 0;
    Generation resetGeneration_;
    // Last member: ends first, so no coroutine touches a member being destroyed.
    LifetimeGuard lifetime_;
};

}  // namespace qiv
