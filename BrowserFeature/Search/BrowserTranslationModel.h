#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Browser/BrowserAssistRepository.h"
#include "DomainKit/Browser/BrowserAssistTarget.h"
#include "DomainKit/Browser/BrowserAssistUseCase.h"
#include "DomainKit/Config/AppConfig.h"
#include "DomainKit/Consent/DataSharingConsentStore.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace qiv {

// The translation sheet of one window scope. Main thread only; one attempt
// at a time.
//
// Before any text leaves the machine: the text must be 1 to 6000 Unicode
// scalars after trimming (checked before the account is even asked for), an
// account must be signed in, the remote switch must be on and that account
// must have granted the translation consent. Each wait is followed by the same
// check again (generation, account, switch), so an answer that arrives after
// clear(), an account change or the switch going off is dropped. A consent
// withdrawn while the request runs ends it silently; a cancellation is never
// shown. `assist`, `consents` must outlive the model.
class BrowserTranslationModel : public QObject {
    Q_OBJECT

public:
    // The signed-in account's id, asked afresh each time; none when signed out.
    using AccountID = std::function<std::optional<QString>()>;
    // The current remote configuration.
    using Config = std::function<AppConfig()>;
    // Reports a granted or withdrawn consent of an account the way the settings do.
    using ReportConsent = std::function<QCoro::Task<void>(DataSharingConsent, bool, QString)>;

    struct State {
        QString input;
        BrowserAssistTarget target = BrowserAssistTarget::Zh;
        QString result;
        std::optional<QString> error;
        bool sending = false;
        // The last attempt stopped for the missing translation consent.
        bool needsConsent = false;
        // Page translation is switched on.
        bool available = true;

        bool operator==(const State&) const = default;
    };

    BrowserTranslationModel(BrowserAssistRepository& assist, DataSharingConsentStore& consents, Config config,
                            AccountID accountID, ReportConsent reportConsent, QObject* parent = nullptr);
    ~BrowserTranslationModel() override;

    const State& state() const { return state_.get(); }

    void setInput(const QString& input);
    void setTarget(BrowserAssistTarget target);

    // One attempt for `input` into `target`; the outcome shows in the state.
    // `acceptConsent`: the user agreed to share the text, so a missing
    // consent is recorded rather than asked for.
    QCoro::Task<void> translate(bool acceptConsent);
    // Abandons any attempt and empties the sheet; the target stays.
    void clear();
    void updateAvailability(bool available);

Q_SIGNALS:
    void changed();

private:
    bool mayGoOn(Generation::Value generation, const QString& owner);
    void endAttempt(Generation::Value generation);
    void applyClear();

    BrowserAssistUseCase assist_;
    DataSharingConsentStore& consents_;
    Config config_;
    AccountID accountID_;
    ReportConsent reportConsent_;
    AnnouncedState<State> state_{[this] { Q_EMIT changed(); }};
    Generation generation_;
    // Cancels the attempt's consent write and request.
    std::optional<CancelSource> attempt_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
