#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "SettingsFeature/Services/SettingsServices.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

class DataSharingConsentCenter;

// The AI support chat: each question is one request of the kind "support" to
// the assist service, sent only with the consent "ai" of the account it was
// asked for and raced against a time limit on the injected sleeper. A failed
// question keeps a failure mark from which it can be resent or deleted; a
// question never stays "sending" once its request ended. The conversation
// lives in memory only and is cleared by forget(): on an account change, when
// the consent "ai" is withdrawn and when the remote switch turns the chat off.
// What the server says (an answer, a suggestion's answer) is kept to
// answerLimit characters, so that a huge answer cannot stall the thread that
// lays it out. Main thread; the services, the consent centre and the sleeper
// must outlive it.
class SupportChatModel : public QObject {
    Q_OBJECT

public:
    struct Message {
        enum class Role { User, Bot };
        enum class State { Sent, Sending, Failed };

        QUuid id;
        Role role = Role::User;
        QString text;
        State state = State::Sent;
        bool isFailureNotice = false;

        bool operator==(const Message&) const = default;
    };

    static constexpr std::chrono::seconds timeout{30};
    // User-perceived characters of one answer; a longer one is cut at a
    // character's end and ends with SettingsStrings::chatAnswerCut().
    static constexpr qsizetype answerLimit = 6000;
    static QString boundedAnswer(QString text);

    SupportChatModel(SettingsServices services, DataSharingConsentCenter& consents, Sleeper& sleeper,
                     QObject* parent = nullptr);
    ~SupportChatModel() override;

    const std::vector<Message>& messages() const { return messages_; }
    const QString& input() const { return input_; }
    bool available() const { return available_; }
    bool sending() const { return sending_; }
    bool needsConsent() const { return needsConsent_; }
    const std::optional<QString>& toast() const { return toast_; }
    // Available, not sending, not between the checks of another attempt and
    // its request, and something typed.
    bool canSend() const;

    void setInput(QString input);
    QCoro::Task<void> send();
    // The consent gate's button.
    QCoro::Task<void> enable();
    QCoro::Task<void> resend(QUuid id);
    void remove(QUuid id);
    void showSuggestion(const OperationsContent& content);
    void updateAvailability(bool enabled);
    // Clears the conversation and abandons the request in flight.
    void forget();
    void consumeToast();

Q_SIGNALS:
    void changed();

private:
    struct Owner {
        std::optional<std::string> accountId;
    };

    QCoro::Task<std::optional<Owner>> owner(std::int64_t generation);
    QCoro::Task<bool> permitted(std::int64_t generation, Owner owner);
    QCoro::Task<void> ask(Message message, Owner owner);
    void mark(const QUuid& id, Message::State state);
    qsizetype indexOf(const QUuid& id) const;

    std::vector<Message> messages_;
    QString input_;
    bool available_ = true;
    bool sending_ = false;
    bool needsConsent_ = false;
    std::optional<QString> toast_;
    // An attempt is between its entry checks and its request (owner, consent
    // and switch being awaited); a second attempt meanwhile does nothing.
    bool attempting_ = false;

    SettingsServices services_;
    DataSharingConsentCenter& consents_;
    Sleeper& sleeper_;
    std::optional<CancelSource> inFlight_;
    std::int64_t generation_ = 0;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
