#pragma once

#include "BrowserFeature/Session/BrowserFormPrompt.h"
#include "BrowserFeature/Session/BrowserSession.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace qiv {

// The questions a window's pages ask the user: handing an address to another
// application, and sending a form. The questions live in the session's
// state; this object asks and answers them, and is what the prompt views
// take. `changed` follows the session's. Main thread only; owned by its session.
class BrowserPrompts final : public QObject {
    Q_OBJECT

public:
    using OpenExternal = std::function<bool(const QUrl&)>;
    using ExternalAppName = std::function<std::optional<QString>(const QUrl&)>;

    BrowserPrompts(BrowserSession& session, BrowserSession::StateWriter writer, OpenExternal openExternal,
                   ExternalAppName externalAppName);

    // The address waiting for the user's yes; none when nothing is asked.
    std::optional<QUrl> externalURL() const;
    // "此网页想要打开「<app>」。", with the incognito warning line in that scope.
    QString externalOpenMessage() const;
    std::optional<BrowserFormPrompt> formPrompt() const;

    // Asks for the active tab's page; an address no application opens posts a notice.
    void requestExternalOpen(const QUrl& url);
    void confirmExternalOpen();
    // Hands `address` to the mail program through the application's opener;
    // a refusal posts the notice an unopenable link gets.
    void shareByMail(const QUrl& address);
    void cancelExternalOpen();
    void requestFormConfirmation(const BrowserFormPrompt& prompt);
    void confirmFormPrompt() { answerFormPrompt(true); }
    void cancelFormPrompt() { answerFormPrompt(false); }
    // The form the user agreed to send could not go as its page sent it.
    void tellFormNotSent();

Q_SIGNALS:
    void changed();

private:
    void answerFormPrompt(bool confirmed);

    BrowserSession& session_;
    const BrowserSession::StateWriter writer_;
    const OpenExternal openExternal_;
    const ExternalAppName externalAppName_;
};

}  // namespace qiv
