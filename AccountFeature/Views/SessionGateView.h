#pragma once

#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/SessionGateContent.h"
#include "DomainKit/Account/AccountDeletionNotice.h"
#include "DomainKit/Account/SessionRecoveryReason.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace qiv {

class AccountSession;

// The full-window gate over the pages that need an account: while the first
// sign-in runs, after it failed (with a retry), for a banned account, when an
// upgrade is required and when this computer lost its sign-in (with the
// e-mail login). Browsing on folds it away. It draws from the session's state
// first, then follows `changed`. The session must outlive the view. Main thread.
class SessionGateView : public QWidget {
    Q_OBJECT

public:
    // The sign-in to open from the gate: the recovery the session is in.
    struct LoginRequest {
        SessionRecoveryReason reason;
        std::optional<AccountDeletionNotice> notice;
        bool operator==(const LoginRequest&) const = default;
    };

    static constexpr int cardWidth = 400;
    static constexpr qreal logoSize = 56;

    SessionGateView(AccountSession& session, std::function<void(LoginRequest)> openLogin,
                    std::function<void()> continueBrowsing, QWidget* parent = nullptr);

    const SessionGateContent& content() const { return content_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* hintLabel() const { return hint_; }
    AccountButton* retryButton() const { return retry_; }
    AccountButton* loginButton() const { return login_; }
    AccountButton* continueButton() const { return continue_; }
    // The card the texts and buttons sit on, in this view's coordinates.
    QRect cardRect() const;

private:
    void follow();
    void retry();
    void openLogin();

    AccountSession& session_;
    std::function<void(LoginRequest)> openLogin_;
    std::function<void()> continueBrowsing_;
    SessionGateContent content_;
    QWidget* card_;
    QLabel* title_;
    QLabel* message_;
    QLabel* hint_;
    QWidget* buttons_;
    AccountButton* retry_;
    AccountButton* login_;
    AccountButton* continue_;
};

}  // namespace qiv
