#include "AccountFeature/Center/AccountDevicesModel.h"

#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Presentation/AccountServerCodes.h"
#include "AccountFeature/Presentation/AccountStrings.h"

#include <QtCore/QPointer>

#include <vector>

namespace qiv {

AccountDevicesModel::AccountDevicesModel(AccountSession& session, AccountDialogModel& dialogs,
                                         const AccountCenterHooks& hooks, QObject* parent)
    : KeyedListModel(parent), session_(session), dialogs_(dialogs), hooks_(hooks), state_([this] { stateChanged(); }) {
    followAccountSwitch(session_, *this, [this] {
        // What a request of the previous account would still write goes nowhere.
        loadGeneration_.advance();
        kickGeneration_.advance();
        state_.set(State{});
    });
}

void AccountDevicesModel::stateChanged() {
    std::vector<Row> rows;
    if (const auto& list = state_->list) {
        rows.reserve(list->devices.size());
        for (const Device& device : list->devices) {
            rows.push_back(
                Row{QString::fromStdString(device.deviceId), device, state_->kickingDeviceId == device.deviceId});
        }
    }
    replace(std::move(rows));
    Q_EMIT changed();
}

QVariant AccountDevicesModel::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index);
    if (!row) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            const QString platform = QString::fromStdString(row->device.platform);
            return row->device.model.empty() ? AccountPresentation::platformName(platform)
                                             : QString::fromStdString(row->device.model);
        }
        case IDRole: return row->key;
        case CurrentRole: return row->device.isCurrent;
        case KickingRole: return row->kicking;
        default: return {};
    }
}

QCoro::Task<void> AccountDevicesModel::load() {
    const QPointer<AccountDevicesModel> self(this);
    const AccountStamp started = AccountStamp::of(session_);
    const Generation::Value generation = loadGeneration_.advance();
    state_.mutate([](State& s) { s.loading = true; });
    std::optional<DeviceList> list;
    std::exception_ptr failure;
    try {
        list = co_await session_.services().listDevices();
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the newest load of this account decides.
    if (!self || !loadGeneration_.isCurrent(generation)) co_return;
    std::optional<QString> toast;
    state_.mutate([&](State& d) {
        d.loading = false;
        if (AccountStamp::of(session_) != started) return;
        if (list) {
            d.list = std::move(*list);
            d.failed = false;
            return;
        }
        d.failed = !d.list.has_value();
        const auto text = AccountPresentation::message(DomainError::wrap(failure));
        if (text && d.list) toast = *text;
    });
    if (toast) dialogs_.showToast(*toast);
}

void AccountDevicesModel::requestKick(const Device& device) {
    if (device.isCurrent) return;
    dialogs_.open(AccountModal::confirmKick(device));
}

QCoro::Task<void> AccountDevicesModel::kick(Device device) {
    const QPointer<AccountDevicesModel> self(this);
    const AccountStamp started = AccountStamp::of(session_);
    const Generation::Value generation = kickGeneration_.advance();
    dialogs_.close();
    state_.mutate([&](State& s) { s.kickingDeviceId = device.deviceId; });
    std::exception_ptr failure;
    try {
        co_await session_.services().kickDevice(device);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (AccountStamp::of(session_) == started) {
        bool reload = true;
        if (!failure) {
            dialogs_.showToast(AccountStrings::kickSucceeded());
        } else {
            const DomainError error = DomainError::wrap(failure);
            if (const auto text = AccountPresentation::message(error)) dialogs_.showToast(*text);
            // Only a device the backend no longer knows changes the list.
            reload =
                error.kind() == DomainError::Kind::Business && error.serverCode() == AccountServerCode::deviceNotFound;
        }
        if (reload) {
            co_await load();
            if (!self) co_return;
        }
    }
    // A newer removal owns the mark.
    if (kickGeneration_.isCurrent(generation)) state_.mutate([](State& s) { s.kickingDeviceId.reset(); });
}

}  // namespace qiv
