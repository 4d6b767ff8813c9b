#include "VPNFeature/Model/VPNHomeModel.h"

namespace qiv {

VPNHomeModel::VPNHomeModel(VPNServices services, VPNModelHooks hooks, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      nodeChoice_(new VPNNodeChoiceModel(services_, hooks, this)),
      connection_(new VPNConnectionModel(services_, *nodeChoice_, hooks, this)) {
    QObject::connect(nodeChoice_, &VPNNodeChoiceModel::changed, this, &VPNHomeModel::changed);
    QObject::connect(connection_, &VPNConnectionModel::changed, this, &VPNHomeModel::changed);
    if (services_.speedtest) {
        const Clock& clock = services_.clock ? *services_.clock : hooks.clock ? *hooks.clock : systemClock_;
        Sleeper& sleeper = services_.sleeper ? *services_.sleeper : timerSleeper_;
        speedtest_ = new SpeedtestModel(*services_.speedtest, clock, sleeper, this);
        speedtest_->setContext([this, alive = lifetime_.watch()] {
            return alive ? speedtestContext() : SpeedtestContext::disconnected();
        });
        QObject::connect(connection_, &VPNConnectionModel::phaseChanged, speedtest_,
                         &SpeedtestModel::interruptForEnvironmentChange);
    }
}

// The connection goes first: it is the node choice's reconnecting port.
VPNHomeModel::~VPNHomeModel() {
    lifetime_.end();
    delete speedtest_;
    delete connection_;
}

SpeedtestContext VPNHomeModel::speedtestContext() const {
    SpeedtestContext context;
    context.profile = nodeChoice_->state().profile;
    const VPNConnectionState& s = connection_->state();
    if (!s.phase.is(VPNConnectionPhase::Kind::Connected)) return context;
    context.viaVPN = true;
    if (s.activeNode) {
        context.nodeId = s.activeNode->nodeId;
        context.vpnPlace = nodeChoice_->placeLabel(*s.activeNode);
    } else {
        context.nodeId = connection_->recoveredNodeId();
    }
    if (s.activeRoutingMode)
        context.routingMode = std::string(toWire(*s.activeRoutingMode));
    else
        context.routingMode = s.scope == ProtectionScope::Global ? "global" : "rule";
    return context;
}

QCoro::Task<void> VPNHomeModel::start() {
    if (!connection_->isObserving()) connection_->startObserving();
    co_await nodeChoice_->refresh();
}

void VPNHomeModel::resetForSignOut(bool clearSpeedtestHistory) {
    services_.localStore->clear();
    nodeChoice_->resetForSignOut();
    connection_->resetForSignOut(clearSpeedtestHistory);
    if (speedtest_) speedtest_->reset(clearSpeedtestHistory);
}

TrayConnectionSummary VPNHomeModel::traySummary() const {
    return VPNHomePresentation::traySummary(connection_->state(), nodeChoice_->state(), connection_->displayNow(),
                                            connection_->isRateLimited());
}

std::optional<ShellAccountSummary> VPNHomeModel::shellAccountSummary() const {
    return VPNHomePresentation::shellAccountSummary(nodeChoice_->state());
}

}  // namespace qiv
