#pragma once

#include "AccountFeature/Center/AccountCenterSupport.h"
#include "AccountFeature/Presentation/AccountPresentation.h"
#include "CoreKit/Async/Clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <array>
#include <optional>

namespace qiv {

class AccountChannelModel;
class AccountClosureModel;
class AccountDevicesModel;
class AccountDialogModel;
class EmailBindingForm;
class PasswordChangeForm;

// The account centre behind the account pages, built once after the
// session and kept for the process: the one dialog and toast over the
// pages, the channel card, the e-mail binding and password forms, the
// signed-in devices, and logout with deletion, each an object with its own
// state that screens take one by one. It holds the hooks the composition
// sets, and on a change of the signed-in account closes the dialog (each
// part empties itself). Main thread.
class AccountCenter final : public QObject {
    Q_OBJECT

public:
    explicit AccountCenter(AccountSession& session, QObject* parent = nullptr);
    ~AccountCenter() override;

    AccountSession& session() const { return session_; }
    // The composition sets `openLogin` and `isVPNConnected`; `now` is the services' clock.
    AccountCenterHooks& hooks() { return hooks_; }
    const AccountCenterHooks& hooks() const { return hooks_; }

    AccountDialogModel& dialogs() const { return *dialogs_; }
    AccountChannelModel& channel() const { return *channel_; }
    EmailBindingForm& binding() const { return *binding_; }
    PasswordChangeForm& password() const { return *password_; }
    AccountDevicesModel& devices() const { return *devices_; }
    AccountClosureModel& closure() const { return *closure_; }

    static std::array<ProfileEntry, 4> profileEntries() { return ProfileEntries::entries(); }

    // Refreshes the profile and settles a pending deletion; each showing of an account page.
    QCoro::Task<void> appear();
    // Closes the dialog; a form whose dialog it was loses its secret fields.
    void dismissModal();
    // The login window to sign in to another account.
    void loginOtherAccount();

private:
    AccountSession& session_;
    SystemClock systemClock_;
    AccountCenterHooks hooks_;
    AccountDialogModel* dialogs_;
    AccountChannelModel* channel_;
    EmailBindingForm* binding_;
    PasswordChangeForm* password_;
    AccountDevicesModel* devices_;
    AccountClosureModel* closure_;
};

}  // namespace qiv
