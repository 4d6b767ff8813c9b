#include "VPNFeature/Model/VPNHomeModel.h"

namespace qiv {

VPNHomeModel::VPNHomeModel(VPNServices services, VPNModelHooks hooks, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      nodeChoice_(new VPNNodeChoiceModel(services_, hooks, this)),
      connection_(new VPNConnectionModel(services_, *nodeChoice_, std::move(hooks), this)) {
    QObject::connect(nodeChoice_, &VPNNodeChoiceModel::changed, this, &VPNHomeModel::changed);
    QObject::connect(connection_, &VPNConnectionModel::changed, this, &VPNHomeModel::changed);
}

// The connection goes first: it is the node choice's reconnecting port.
VPNHomeModel::~VPNHomeModel() {
    delete connection_;
}

QCoro::Task<void> VPNHomeModel::start() {
    if (!connection_->isObserving()) connection_->startObserving();
    co_await nodeChoice_->refresh();
}

void VPNHomeModel::resetForSignOut(bool clearSpeedtestHistory) {
    services_.localStore->clear();
    nodeChoice_->resetForSignOut();
    connection_->resetForSignOut(clearSpeedtestHistory);
}

MenuBarConnectionSummary VPNHomeModel::menuBarSummary() const {
    return VPNHomePresentation::menuBarSummary(connection_->state(), nodeChoice_->state(), connection_->displayNow(),
                                               connection_->isRateLimited());
}

std::optional<ShellAccountSummary> VPNHomeModel::shellAccountSummary() const {
    return VPNHomePresentation::shellAccountSummary(nodeChoice_->state());
}

}  // namespace qiv
