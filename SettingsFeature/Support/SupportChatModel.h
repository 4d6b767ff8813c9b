#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/BoundedText.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "SettingsFeature/Services/SettingsServices.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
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
// What the server says (an answer, a suggestion's answer) is kept within
// answerBound, so that a huge answer cannot stall the thread that lays it
// out. Main thread; the services, the consent centre and the sleeper must
// outlive it.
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

    struct State {
        std::vector<Message> messages;
        QString input;
        bool available = true;
        bool sending = false;
        bool needsConsent = false;
        std::optional<QString> toast;
        // An attempt is between its entry checks and its request (owner,
        // consent and switch being awaited); a second attempt meanwhile does nothing.
        bool attempting = false;

        bool operator==(const State&) const = default;
    };

    static constexpr std::chrono::seconds timeout{30};
    // User-perceived characters of one answer, and its UTF-16 units (room for
    // answerLimit characters of one code point each); a longer one is cut at
    // a character's end and ends with SettingsStrings::chatAnswerCut().
    static constexpr TextBound answerBound = conversationMessageBound;
    static constexpr qsizetype answerLimit = answerBound.characters;
    static constexpr qsizetype answerUnitLimit = answerBound.units;
    static QString boundedAnswer(QString text);
    // A peer's answer as boundedAnswer keeps it, converting only what that reads.
    static QString boundedAnswer(std::string_view text);
    // A suggested question as it is shown (its link, and the user's message
    // once asked): on one line, as long as a name.
    static QString shownQuestion(const OperationsContent& suggestion);

    SupportChatModel(SettingsServices services, DataSharingConsentCenter& consents, Sleeper& sleeper,
                     QObject* parent = nullptr);
    ~SupportChatModel() override;

    const State& state() const { return state_.get(); }
    const std::vector<Message>& messages() const { return state_->messages; }
    const QString& input() const { return state_->input; }
    bool available() const { return state_->available; }
    bool sending() const { return state_->sending; }
    bool needsConsent() const { return state_->needsConsent; }
    const std::optional<QString>& toast() const { return state_->toast; }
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

    class Attempt;

    QCoro::Task<std::optional<Owner>> owner(Generation::Value generation);
    QCoro::Task<bool> permitted(Generation::Value generation, Owner owner);
    QCoro::Task<void> ask(Message message, Owner owner);
    qsizetype indexOf(const QUuid& id) const;
    // Makes the request in flight stale and ends it.
    void abandon();

    AnnouncedState<State> state_;
    SettingsServices services_;
    DataSharingConsentCenter& consents_;
    Sleeper& sleeper_;
    std::optional<CancelSource> inFlight_;
    Generation generation_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
