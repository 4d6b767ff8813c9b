#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "VPNFeature/Model/SpeedtestModel.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNModelHooks.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Model/VPNServices.h"
#include "VPNFeature/Presentation/VPNHomePresentation.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

namespace qiv {

// The VPN feature's two models built together, for the screens and the
// composition that need both: the connection and the node choice, and the
// speed test when the services carry one. Screens that draw one of them take
// only that one. It starts and resets them for the account, and its
// `changed` follows the connection and the node choice. Main thread.
class VPNHomeModel final : public QObject {
    Q_OBJECT

public:
    using Phase = VPNConnectionPhase;
    using LoadState = qiv::LoadState;

    explicit VPNHomeModel(VPNServices services, VPNModelHooks hooks = {}, QObject* parent = nullptr);
    ~VPNHomeModel() override;

    VPNConnectionModel& connection() { return *connection_; }
    const VPNConnectionModel& connection() const { return *connection_; }
    VPNNodeChoiceModel& nodeChoice() { return *nodeChoice_; }
    const VPNNodeChoiceModel& nodeChoice() const { return *nodeChoice_; }
    // None when the services carry no speed test. Its line is
    // speedtestContext(); every change of the connection's phase interrupts
    // a running test.
    SpeedtestModel* speedtest() const { return speedtest_; }
    // The line a speed test runs over: the connected node, routing mode and
    // place, or none of them while not connected; the profile either way.
    SpeedtestContext speedtestContext() const;
    // The connection's state.
    const VPNConnectionState& state() const { return connection_->state(); }

    // Starts observing the tunnel once, then loads the profile and the catalogue.
    QCoro::Task<void> start();
    QCoro::Task<void> refresh() { return nodeChoice_->refresh(); }
    // Ends the observation and the exit-IP request; the next start observes again.
    void stop() { connection_->stop(); }
    // Forgets the account in both models and in the local store, and resets
    // the speed test (emptying its history with the flag).
    void resetForSignOut(bool clearSpeedtestHistory);

    // What the tray and the browser's toolbar show, at the page's clock.
    TrayConnectionSummary traySummary() const;
    // The sidebar's account card; none without a profile.
    std::optional<ShellAccountSummary> shellAccountSummary() const;

Q_SIGNALS:
    void changed();

private:
    VPNServices services_;
    // The speed test's monotonic time and waits when the hooks give none.
    SystemClock systemClock_;
    TimerSleeper timerSleeper_;
    VPNNodeChoiceModel* nodeChoice_;
    VPNConnectionModel* connection_;
    SpeedtestModel* speedtest_ = nullptr;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
