#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/OneShot.h"
#include "DomainKit/Consent/DataSharingConsent.h"
#include "DomainKit/Consent/DataSharingConsentStore.h"
#include "SettingsFeature/Services/SettingsServices.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace qiv {

// The signed-in account's data-sharing consents: asks the user for a missing
// one, stores a grant or a withdrawal for its account and reports it. Every
// operation captures the account and a generation when it starts and checks
// them again after each suspension; one that finds them changed stops without
// touching what is shown, so no consent is ever shown, written or reported
// under another account. A revocation already applied is still reported for
// the account it was applied for, so the backend drops it too. At most one
// request waits for the dialog: a newer one, a revocation of its consent, an
// account reset or the centre going answers it with false. Main thread; the
// store and the report functions must outlive the centre.
class DataSharingConsentCenter : public QObject {
    Q_OBJECT

public:
    using Report = SettingsDataSources::ReportConsent;
    using ReportForAccount = SettingsDataSources::ReportConsentForAccount;
    using AccountSource = SettingsServices::AccountID;

    struct State {
        std::set<DataSharingConsent> granted;
        // The consent whose dialog waits for the user.
        std::optional<DataSharingConsent> pendingRequest;

        bool operator==(const State&) const = default;
    };

    DataSharingConsentCenter(DataSharingConsentStore& store, Report report, std::optional<AccountSource> accountID,
                             ReportForAccount reportForAccount, QObject* parent = nullptr);
    explicit DataSharingConsentCenter(const SettingsServices& services, QObject* parent = nullptr);
    ~DataSharingConsentCenter() override;

    const State& state() const { return state_.get(); }
    const std::set<DataSharingConsent>& granted() const { return state_->granted; }
    std::optional<DataSharingConsent> pendingRequest() const { return state_->pendingRequest; }
    bool isGranted(DataSharingConsent consent) const { return state_->granted.contains(consent); }

    // Called once per revocation, after `revocations`.
    void setOnRevoked(std::function<void(DataSharingConsent)> onRevoked) { onRevoked_ = std::move(onRevoked); }

    // Replaces `granted` with the current account's stored consents.
    QCoro::Task<void> load();
    // True when the consent is granted for the current account when the call
    // ends: already, or now that the user agreed. May wait without limit.
    QCoro::Task<bool> requestConsent(DataSharingConsent consent);
    // The dialog's result; with no waiting request it only clears pendingRequest.
    void answer(bool agreed);
    // The settings switch: on asks like requestConsent, off revokes.
    QCoro::Task<void> setEnabled(DataSharingConsent consent, bool enabled);
    // Every operation in flight loses, a waiting request ends with false and
    // nothing is granted until the next load().
    void resetForAccountChange();

Q_SIGNALS:
    // `granted` or `pendingRequest` changed.
    void changed();
    // A consent the user turned off, once per revocation.
    void revocations(qiv::DataSharingConsent consent);

private:
    struct Scope {
        std::optional<std::string> accountId;
        Generation::Value generation = 0;
    };

    QCoro::Task<std::optional<Scope>> capture();
    QCoro::Task<bool> current(Scope scope);
    QCoro::Task<std::set<DataSharingConsent>> read(const Scope& scope);
    QCoro::Task<void> revoke(DataSharingConsent consent);
    void setGranted(std::set<DataSharingConsent> granted);
    void setPendingRequest(std::optional<DataSharingConsent> consent);

    AnnouncedState<State> state_;
    std::function<void(DataSharingConsent)> onRevoked_ = [](DataSharingConsent) {};
    DataSharingConsentStore& store_;
    Report report_;
    std::optional<AccountSource> accountID_;
    ReportForAccount reportForAccount_;
    // The centre holds the only producer handle, so dropping it answers false.
    std::optional<OneShot<bool>> waiting_;
    Generation generation_;
    std::set<DataSharingConsent> granting_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
