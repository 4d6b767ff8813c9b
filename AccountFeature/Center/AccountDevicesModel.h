#pragma once

#include "AccountFeature/Center/AccountCenterSupport.h"
#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/KeyedListModel.h"
#include "DomainKit/Account/Device.h"
#include "DomainKit/Account/DeviceList.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>
#include <string>

namespace qiv {

class AccountDialogModel;

// One signed-in device of the account: its row in the devices list.
struct AccountDeviceRow {
    QString key;  // the device's id
    Device device;
    // Its sign-out runs.
    bool kicking = false;
    bool operator==(const AccountDeviceRow&) const = default;
};

// The account's signed-in devices: the list as last loaded, one row per
// device in the backend's order keyed by the device's id (a reload tells
// views only which rows came, went or changed), and the sign-out of another
// device through a confirmation of `dialogs`, whose toast it raises. A load
// or a sign-out applies its answer only while the account it started under
// is still signed in, and a load only while it is the newest; a change of
// the signed-in account empties the list. Main thread; `changed` on a real
// change of the state.
class AccountDevicesModel final : public KeyedListModel<AccountDeviceRow> {
    Q_OBJECT

public:
    using Row = AccountDeviceRow;
    enum Role {
        // The device's id (a std::string as QString).
        IDRole = Qt::UserRole + 1,
        CurrentRole,
        KickingRole,
    };

    struct State {
        // None until a load succeeded.
        std::optional<DeviceList> list;
        bool loading = false;
        // The last load failed while no list was held.
        bool failed = false;
        std::optional<std::string> kickingDeviceId;
        bool operator==(const State&) const = default;
    };

    AccountDevicesModel(AccountSession& session, AccountDialogModel& dialogs, const AccountCenterHooks& hooks,
                        QObject* parent = nullptr);

    const State& state() const { return state_.get(); }
    // The clock of the rows' last-active texts.
    Date now() const { return hooks_.clock->now(); }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QCoro::Task<void> load();
    // Asks to confirm the sign-out of another device; the current one is never offered.
    void requestKick(const Device& device);
    QCoro::Task<void> kick(Device device);

Q_SIGNALS:
    void changed();

private:
    void stateChanged();

    AccountSession& session_;
    AccountDialogModel& dialogs_;
    const AccountCenterHooks& hooks_;
    AnnouncedState<State> state_;
    // The newest load and sign-out; a change of account advances both.
    Generation loadGeneration_;
    Generation kickGeneration_;
};

}  // namespace qiv
