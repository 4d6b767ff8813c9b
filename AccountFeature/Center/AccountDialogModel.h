#pragma once

#include "AccountFeature/Center/AccountModal.h"
#include "CoreKit/AnnouncedState.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace qiv {

// What the account pages show above themselves for every part of the account
// centre: the one dialog, and the short message of the last operation that
// raised one (the page shows it and consumes it). A newer dialog or message
// replaces the one held. Main thread; `changed` on a real change only.
class AccountDialogModel final : public QObject {
    Q_OBJECT

public:
    struct State {
        std::optional<AccountModal> modal;
        std::optional<QString> toast;
        bool operator==(const State&) const = default;
    };

    explicit AccountDialogModel(QObject* parent = nullptr);

    const State& state() const { return state_.get(); }
    bool shows(AccountModal::Kind kind) const { return state_->modal && state_->modal->kind == kind; }

    void open(AccountModal modal);
    // Closes whatever dialog is shown.
    void close();
    void showToast(QString text);
    void consumeToast();

Q_SIGNALS:
    void changed();

private:
    AnnouncedState<State> state_;
};

}  // namespace qiv
