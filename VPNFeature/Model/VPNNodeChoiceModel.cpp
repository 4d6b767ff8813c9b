#include "VPNFeature/Model/VPNNodeChoiceModel.h"

#include "DomainKit/VPN/RecentNodes.h"
#include "VPNFeature/Model/VPNReconnecting.h"
#include "VPNFeature/Presentation/ServerListPresentation.h"
#include "VPNFeature/Presentation/VPNMessages.h"
#include "VPNFeature/VPNStrings.h"

#include <exception>
#include <utility>

namespace qiv {

namespace {

QString pinIdentifier(const PendingPin& pending) {
    if (!pending.target) return QStringLiteral("auto");
    return QString::fromUtf8(toWire(pending.target->scope)) + QLatin1Char(':') +
           QString::fromStdString(pending.target->value);
}

bool usable(const std::optional<LoadLevel>& level) {
    return level != LoadLevel::Maintenance;
}

VPNNodeChoiceState initialState(VPNLocalStoring& store) {
    VPNNodeChoiceState state;
    state.recentNodes = store.loadRecentNodes();
    return state;
}

}  // namespace

VPNNodeChoiceModel::VPNNodeChoiceModel(VPNServices services, VPNModelHooks hooks, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      state_([this] { Q_EMIT changed(); }, initialState(*services_.localStore)),
      navigate_(std::move(hooks.navigate)) {}

VPNNodeChoiceModel::~VPNNodeChoiceModel() {
    lifetime_.end();
    if (exitIPTask_) exitIPTask_->cancel();
}

// ---- loads

QCoro::Task<void> VPNNodeChoiceModel::refresh() {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    co_await reloadProfile();
    // A sign-out in between: the catalogue is the next account's to load.
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    co_await reloadCatalog();
}

QCoro::Task<void> VPNNodeChoiceModel::reloadProfile() {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    std::optional<UserProfile> loaded;
    try {
        loaded = co_await (*services_.loadProfile)();
    } catch (...) {
        // Dropped: the page shows no text for it.
    }
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    if (loaded) {
        state_.mutate([&](State& s) {
            s.profile = std::move(loaded);
            s.profileLoadFailed = false;
        });
    } else {
        state_.mutate([](State& s) { s.profileLoadFailed = !s.profile.has_value(); });
    }
}

QCoro::Task<void> VPNNodeChoiceModel::reloadCatalog() {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    if (!state_->catalog) state_.mutate([](State& s) { s.catalogState = LoadState::loading(); });
    std::optional<NodeCatalog> loaded;
    try {
        loaded = co_await (*services_.loadCatalog)();
    } catch (...) {}
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    if (loaded) {
        state_.mutate([&](State& s) {
            s.catalog = std::move(loaded);
            s.catalogState = LoadState::loaded();
        });
        Q_EMIT catalogReloaded();
    } else {
        state_.mutate([](State& s) {
            s.catalogState = s.catalog ? LoadState::loaded() : LoadState::failed(VPNStrings::catalogLoadFailed);
        });
    }
}

QCoro::Task<void> VPNNodeChoiceModel::loadAreas() {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    if (!state_->areas) state_.mutate([](State& s) { s.areasState = LoadState::loading(); });
    std::optional<NodeAreas> loaded;
    try {
        loaded = co_await (*services_.loadAreas)("CN");
    } catch (...) {}
    // A sign-out in between: the areas are the next account's to load.
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    if (loaded) {
        NodeAreas sorted = loaded->sortedByAreaOrder();
        state_.mutate([&](State& s) {
            s.areas = std::move(sorted);
            s.areasState = LoadState::loaded();
        });
    } else {
        state_.mutate([](State& s) {
            s.areasState = s.areas ? LoadState::loaded() : LoadState::failed(VPNStrings::areasLoadFailed);
        });
    }
}

void VPNNodeChoiceModel::resetForSignOut() {
    resetGeneration_.advance();
    state_.set(State{});
    if (exitIPTask_) exitIPTask_->cancel();
    exitIPTask_.reset();
    ++exitIPFetch_;
}

// ---- pinning and place selection

void VPNNodeChoiceModel::selectAuto() {
    if (!pinnedScope()) return;
    requestPin(PendingPin{std::nullopt, QString::fromUtf8(VPNStrings::autoFastest), std::nullopt}, false);
}

void VPNNodeChoiceModel::selectCountry(const CountrySummary& country) {
    if (isPinnedRegion(country.countryCode)) {
        if (country.hasAreas)
            navigate(DesignFrame::M04);
        else
            openServerList(country);
        return;
    }
    if (country.nodeCount < 1 || !usable(country.loadLevel)) return;
    requestPin(
        PendingPin{PinTarget{PinScope::Country, country.countryCode}, countryName(country.countryCode), std::nullopt},
        false);
}

void VPNNodeChoiceModel::selectProvince(const ProvinceSummary& province) {
    if (province.nodeCount < 1 || !usable(province.loadLevel)) return;
    requestPin(
        PendingPin{PinTarget{PinScope::Province, province.provinceCode}, state().provinceTitle(province), std::nullopt},
        true);
}

void VPNNodeChoiceModel::selectFastestProvince() {
    requestPin(PendingPin{PinTarget{PinScope::Country, "CN"}, countryName("CN"), std::nullopt}, false);
}

void VPNNodeChoiceModel::selectRecent(const RecentNodeEntry& entry) {
    const auto target = entry.pinTarget();
    if (!target) return;
    requestPin(PendingPin{*target, QString::fromStdString(entry.title), std::nullopt}, false);
}

void VPNNodeChoiceModel::selectServer(const Node& node) {
    if (!ServerListPresentation::isSelectable(node)) return;
    requestPin(PendingPin{PinTarget{PinScope::Node, node.nodeId}, QString::fromStdString(node.name),
                          ServerListPresentation::pinnedToast(node)},
               false);
}

void VPNNodeChoiceModel::selectServerListAuto() {
    if (!state_->serverList) return;
    const ServerListTarget list = *state_->serverList;
    requestPin(PendingPin{list.scopeTarget(), list.title,
                          QStringLiteral("已固定 ") + list.title + QStringLiteral("，自动选择延迟最低的服务器")},
               false);
}

void VPNNodeChoiceModel::requestPin(PendingPin pending, bool connectAfterPin) {
    // One pin at a time: a request meanwhile is dropped, not queued.
    if (state_->pinningId) return;
    if (reconnecting_) {
        reconnecting_->reconnectTo(std::move(pending), connectAfterPin);
        return;
    }
    if (pending.target && isCurrentPin(*pending.target)) return;
    spawn([this, pending = std::move(pending)]() { return pin(pending, {}); }, this);
}

QCoro::Task<void> VPNNodeChoiceModel::pin(PendingPin pending, std::function<void()> afterPinned) {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    // Set before the first await: it serialises pins.
    const QString identifier = pinIdentifier(pending);
    state_.mutate([&](State& s) { s.pinningId = identifier; });
    std::optional<DomainError> failure;
    try {
        if (!pending.target) {
            co_await (*services_.unpin)();
        } else if (pending.target->scope == PinScope::Province) {
            co_await services_.pinRegion->pinProvince(pending.target->value);
        } else if (pending.target->scope == PinScope::Country) {
            co_await services_.pinRegion->pinCountry(pending.target->value);
        } else {
            co_await (*services_.pinNode)(pending.target->value);
        }
    } catch (...) {
        failure = DomainError::wrap(std::current_exception());
    }
    // A sign-out in between: the next account's page is left alone.
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    if (failure) {
        QString toast;
        switch (failure->kind()) {
            case DomainError::Kind::SessionChanged:
                toast = QString::fromUtf8(VPNStrings::pinFailedSessionChanged);
                break;
            case DomainError::Kind::DeviceIdentityUnavailable:
                toast = QString::fromUtf8(VPNStrings::deviceIdentityUnavailable);
                break;
            default: toast = VPNMessages::shownMessage(failure->userMessage()); break;
        }
        Q_EMIT toastRequested(toast);
        co_await reloadProfile();
        if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
        state_.mutate([](State& s) { s.pinningId.reset(); });
        co_return;
    }
    co_await reloadCatalog();
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    co_await reloadProfile();
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    if (afterPinned) afterPinned();
    if (pending.successToast) {
        Q_EMIT toastRequested(*pending.successToast);
        state_.mutate([](State& s) { s.serverList.reset(); });
    }
    state_.mutate([](State& s) { s.pinningId.reset(); });
}

void VPNNodeChoiceModel::recordRecent(const TunnelProfile& profile) {
    if (profile.match.mode != TunnelMode::Pinned) return;
    const auto pinned = pinnedScope();
    if (!pinned) return;
    RecentNodeEntry entry;
    switch (pinned->scope) {
        case PinScope::Node:
            entry = {"node", profile.node.nodeId, profile.node.countryCode,
                     (countryName(profile.node.countryCode) + QStringLiteral(" · ") +
                      QString::fromStdString(profile.node.name))
                         .toStdString()};
            break;
        case PinScope::Country:
            if (!pinned->countryCode) return;
            entry = {"country", *pinned->countryCode, *pinned->countryCode,
                     countryName(*pinned->countryCode).toStdString()};
            break;
        case PinScope::Province: {
            if (!pinned->provinceCode) return;
            const auto province = profile.node.provinceName
                                      ? std::optional<QString>(QString::fromStdString(*profile.node.provinceName))
                                      : provinceName(pinned->provinceCode);
            QString title = countryName("CN");
            if (province) title += QStringLiteral(" · ") + *province;
            entry = {"province", *pinned->provinceCode, "CN", title.toStdString()};
            break;
        }
        case PinScope::Unknown: return;
    }
    const auto list = RecentNodes::inserting(entry, state_->recentNodes);
    state_.mutate([&](State& s) { s.recentNodes = list; });
    services_.localStore->saveRecentNodes(list);
}

// ---- server lists

void VPNNodeChoiceModel::setServerList(ServerListTarget list) {
    state_.mutate([&](State& s) { s.serverList = std::move(list); });
}

void VPNNodeChoiceModel::openNodeSelection(const std::optional<std::string>& preferServersOf) {
    navigate(DesignFrame::M03);
    if (!preferServersOf || !state().hasServers(*preferServersOf, std::nullopt)) return;
    setServerList(ServerListTarget{*preferServersOf, std::nullopt, countryName(*preferServersOf)});
}

void VPNNodeChoiceModel::openServerList(const CountrySummary& country) {
    if (!state().hasServers(country.countryCode, std::nullopt)) return;
    setServerList(ServerListTarget{country.countryCode, std::nullopt, countryName(country.countryCode)});
}

void VPNNodeChoiceModel::openServerList(const ProvinceSummary& province) {
    if (!state().hasServers("CN", province.provinceCode)) return;
    setServerList(ServerListTarget{"CN", province.provinceCode, state().provinceTitle(province)});
}

void VPNNodeChoiceModel::closeServerList() {
    state_.mutate([](State& s) { s.serverList.reset(); });
}

void VPNNodeChoiceModel::openNodeSelectionFromPill(const NodePill& pill) {
    if (pill.kind() == NodePill::Kind::Region && pill.countryCode() && pill.maintenance()) {
        openNodeSelection(pill.countryCode());
        return;
    }
    navigate(DesignFrame::M03);
}

// ---- exit IP

void VPNNodeChoiceModel::refreshExitIP(std::function<bool()> keeps) {
    if (exitIPTask_) exitIPTask_->cancel();
    const int fetch = ++exitIPFetch_;
    state_.mutate([](State& s) { s.isFetchingExitIP = true; });
    exitIPTask_ = spawn([this, fetch, keeps = std::move(keeps)](
                            CancelToken token) { return fetchExitIP(fetch, keeps, std::move(token)); },
                        this);
}

QCoro::Task<void> VPNNodeChoiceModel::fetchExitIP(int fetch, std::function<bool()> keeps, CancelToken token) {
    const auto alive = lifetime_.watch();
    std::optional<ExitIP> result;
    try {
        result = co_await (*services_.fetchExitIP)(token);
    } catch (...) {
        // A failure counts as no result.
    }
    // Replaced by a newer fetch, or ended by a stop or a reset, which cleared
    // the flag themselves.
    if (!alive || token.isCancelled() || fetch != exitIPFetch_) co_return;
    const bool kept = keeps && keeps();
    state_.mutate([&](State& s) {
        s.isFetchingExitIP = false;
        s.exitIP = kept ? result : std::nullopt;
    });
}

void VPNNodeChoiceModel::clearExitIP() {
    state_.mutate([](State& s) { s.exitIP.reset(); });
}

void VPNNodeChoiceModel::stopExitIP() {
    if (exitIPTask_) exitIPTask_->cancel();
    exitIPTask_.reset();
    // The cancelled fetch writes nothing, so the flag is cleared here.
    ++exitIPFetch_;
    state_.mutate([](State& s) { s.isFetchingExitIP = false; });
}

}  // namespace qiv
