#include "SettingsFeature/Support/SupportChatModel.h"

#include "CoreKit/Async/WithTimeout.h"
#include "CoreKit/BoundedText.h"
#include "CoreKit/DisplayText.h"
#include "DomainKit/Browser/BrowserAssistFailure.h"
#include "DomainKit/Browser/BrowserAssistRequest.h"
#include "DomainKit/Browser/BrowserAssistUseCase.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace qiv {
namespace {

QString supportChatTrimmed(const QString& text) {
    return text.trimmed();
}

qsizetype supportChatIndexOf(const std::vector<SupportChatModel::Message>& messages, const QUuid& id) {
    const auto found = std::find_if(messages.begin(), messages.end(),
                                    [&id](const SupportChatModel::Message& message) { return message.id == id; });
    return found == messages.end() ? -1 : static_cast<qsizetype>(found - messages.begin());
}

void supportChatMark(std::vector<SupportChatModel::Message>& messages, const QUuid& id,
                     SupportChatModel::Message::State state) {
    const qsizetype index = supportChatIndexOf(messages, id);
    if (index >= 0) messages[static_cast<std::size_t>(index)].state = state;
}

// The conversation and what is typed go; the switch stays.
void supportChatClear(SupportChatModel::State& state) {
    state.sending = false;
    state.messages.clear();
    state.input.clear();
    state.needsConsent = false;
}

}  // namespace

// Marks an attempt busy from its entry checks until it reaches its request
// or stops, so that a second attempt cannot start meanwhile. The mark's end
// is a change like any other, so the send button follows it.
class SupportChatModel::Attempt {
public:
    Attempt(AnnouncedState<State>& state, LifetimeGuard::Watch alive) : state_(&state), alive_(std::move(alive)) {
        state_->mutate([](State& s) { s.attempting = true; });
    }
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    ~Attempt() { release(); }
    void release() {
        if (state_ && alive_) state_->mutate([](State& s) { s.attempting = false; });
        state_ = nullptr;
    }
    // The caller's next change ends the mark, together with what it brings.
    void handOver() { state_ = nullptr; }

private:
    AnnouncedState<State>* state_;
    LifetimeGuard::Watch alive_;
};

SupportChatModel::SupportChatModel(SettingsServices services, DataSharingConsentCenter& consents, Sleeper& sleeper,
                                   QObject* parent)
    : QObject(parent),
      state_([this] { Q_EMIT changed(); }),
      services_(std::move(services)),
      consents_(consents),
      sleeper_(sleeper) {
    // The connection ends with either object.
    connect(&consents_, &DataSharingConsentCenter::revocations, this, [this](DataSharingConsent consent) {
        if (consent == DataSharingConsent::AI) forget();
    });
}

SupportChatModel::~SupportChatModel() {
    // The request in flight ends at once, after the lifetime guard: it
    // finds the model gone and touches nothing.
    lifetime_.end();
    if (inFlight_) inFlight_->cancel();
}

QString SupportChatModel::boundedAnswer(QString text) {
    return boundedText(text, answerBound, SettingsStrings::chatAnswerCut());
}

QString SupportChatModel::boundedAnswer(std::string_view text) {
    const std::string_view read = boundedTextSource(text, answerBound);
    return boundedAnswer(QString::fromUtf8(read.data(), qsizetype(read.size())));
}

QString SupportChatModel::shownQuestion(const OperationsContent& suggestion) {
    return boundedText(suggestion.title, &displayText::singleLine, nameBound, QStringLiteral("…"));
}

bool SupportChatModel::canSend() const {
    return available() && !sending() && !state_->attempting && !supportChatTrimmed(input()).isEmpty();
}

void SupportChatModel::setInput(QString input) {
    state_.mutate([&](State& s) { s.input = std::move(input); });
}

qsizetype SupportChatModel::indexOf(const QUuid& id) const {
    return supportChatIndexOf(messages(), id);
}

QCoro::Task<std::optional<SupportChatModel::Owner>> SupportChatModel::owner(Generation::Value generation) {
    if (!services_.accountID) co_return Owner{};
    const auto alive = lifetime_.watch();
    auto provider = *services_.accountID;
    std::optional<std::string> account = co_await provider();
    if (!alive || !generation_.isCurrent(generation) || !account) co_return std::nullopt;
    co_return Owner{std::move(account)};
}

QCoro::Task<bool> SupportChatModel::permitted(Generation::Value generation, Owner owner) {
    const auto alive = lifetime_.watch();
    if (!generation_.isCurrent(generation)) co_return false;
    auto syncConfig = services_.syncConfig;
    const AppConfig config = co_await syncConfig->current();
    if (!alive || !generation_.isCurrent(generation)) co_return false;
    if (!config.featureSupportChatEnabled()) {
        updateAvailability(false);
        co_return false;
    }
    if (services_.accountID) {
        auto provider = *services_.accountID;
        const std::optional<std::string> account = co_await provider();
        if (!alive || !generation_.isCurrent(generation)) co_return false;
        if (account != owner.accountId) co_return false;
    }
    co_return available();
}

QCoro::Task<void> SupportChatModel::send() {
    const QString text = supportChatTrimmed(input());
    if (!available() || sending() || state_->attempting || text.isEmpty()) co_return;
    if (const auto problem = BrowserAssistRequest::textLengthProblem(text.toStdString())) {
        state_.mutate([&](State& s) { s.toast = QString::fromStdString(*problem); });
        co_return;
    }
    const auto alive = lifetime_.watch();
    Attempt attempt(state_, alive);
    const Generation::Value generation = generation_.current();
    const std::optional<Owner> owner = co_await this->owner(generation);
    // Without an account the attempt ends here; its end is announced.
    if (!alive || !owner) co_return;
    const bool granted = co_await consents_.requestConsent(DataSharingConsent::AI);
    if (!alive) co_return;
    if (!granted) {
        if (generation_.isCurrent(generation)) state_.mutate([](State& s) { s.needsConsent = true; });
        co_return;
    }
    if (!co_await permitted(generation, *owner)) co_return;
    if (!alive) co_return;
    Message question{QUuid::createUuid(), Message::Role::User, text, Message::State::Sending, false};
    attempt.handOver();
    state_.mutate([&](State& s) {
        s.attempting = false;
        s.needsConsent = false;
        s.input.clear();
        s.messages.push_back(question);
    });
    co_await ask(std::move(question), *owner);
}

QCoro::Task<void> SupportChatModel::enable() {
    if (!available()) co_return;
    const auto alive = lifetime_.watch();
    const Generation::Value generation = generation_.current();
    const std::optional<Owner> owner = co_await this->owner(generation);
    if (!alive || !owner) co_return;
    const bool granted = co_await consents_.requestConsent(DataSharingConsent::AI);
    if (!alive) co_return;
    if (!co_await permitted(generation, *owner)) co_return;
    if (!alive) co_return;
    state_.mutate([&](State& s) { s.needsConsent = !granted; });
}

QCoro::Task<void> SupportChatModel::resend(QUuid id) {
    if (!available() || sending() || state_->attempting) co_return;
    const qsizetype index = indexOf(id);
    if (index < 0) co_return;
    const Message& found = messages()[static_cast<std::size_t>(index)];
    if (found.role != Message::Role::User || found.state != Message::State::Failed) co_return;

    const auto alive = lifetime_.watch();
    Attempt attempt(state_, alive);
    const Generation::Value generation = generation_.current();
    const std::optional<Owner> owner = co_await this->owner(generation);
    if (!alive || !owner) co_return;
    const bool granted = co_await consents_.requestConsent(DataSharingConsent::AI);
    if (!alive) co_return;
    if (!granted) {
        if (generation_.isCurrent(generation)) state_.mutate([](State& s) { s.needsConsent = true; });
        co_return;
    }
    const bool allowed = co_await permitted(generation, *owner);
    if (!alive) co_return;
    const auto position = static_cast<std::size_t>(index);
    if (!allowed || position >= messages().size() || messages()[position].id != id) co_return;
    Message question;
    attempt.handOver();
    state_.mutate([&](State& s) {
        s.attempting = false;
        if (position + 1 < s.messages.size() && s.messages[position + 1].isFailureNotice) {
            s.messages.erase(s.messages.begin() + static_cast<std::ptrdiff_t>(position + 1));
        }
        s.messages[position].state = Message::State::Sending;
        question = s.messages[position];
    });
    co_await ask(std::move(question), *owner);
}

QCoro::Task<void> SupportChatModel::ask(Message message, Owner owner) {
    std::optional<BrowserAssistRequest> request;
    try {
        request = BrowserAssistRequest::support(message.text.toStdString());
    } catch (...) {
        const QString text =
            QString::fromStdString(BrowserAssistFailure::message(std::current_exception(), BrowserAssistKind::Support));
        state_.mutate([&](State& s) {
            supportChatMark(s.messages, message.id, Message::State::Failed);
            s.toast = text;
        });
        co_return;
    }
    const Generation::Value mine = generation_.advance();
    CancelSource source;
    inFlight_ = source;
    state_.mutate([](State& s) { s.sending = true; });

    const auto alive = lifetime_.watch();
    auto assist = services_.assist;
    std::function<QCoro::Task<std::string>(CancelToken)> operation = [assist, request = std::move(*request),
                                                                      accountId = owner.accountId](CancelToken token) {
        token.throwIfCancelled();
        return accountId ? (*assist)(request, *accountId, token) : (*assist)(request, token);
    };
    std::optional<std::string> answer;
    std::exception_ptr failure;
    try {
        answer = co_await withTimeout<std::string>(sleeper_, timeout, std::move(operation), source.token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (!generation_.isCurrent(mine)) {
        // Superseded without the chat being cleared: the question must not
        // stay "sending", which cannot be deleted.
        state_.mutate([&](State& s) {
            const qsizetype index = supportChatIndexOf(s.messages, message.id);
            if (index >= 0 && s.messages[static_cast<std::size_t>(index)].state == Message::State::Sending)
                s.messages[static_cast<std::size_t>(index)].state = Message::State::Failed;
        });
        co_return;
    }
    inFlight_.reset();
    if (answer) {
        state_.mutate([&](State& s) {
            s.sending = false;
            supportChatMark(s.messages, message.id, Message::State::Sent);
            s.messages.push_back(Message{QUuid::createUuid(), Message::Role::Bot,
                                         boundedAnswer(std::string_view(*answer)), Message::State::Sent, false});
        });
        co_return;
    }
    std::optional<QString> notice;
    bool consentRequired = false;
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledError&) {
        // Not a failure to report (the consent went meanwhile): the question
        // can be resent or deleted.
    } catch (const BrowserAssistUseCase::ConsentRequired&) {
        consentRequired = true;
    } catch (const TimeoutError&) {
        notice = SettingsStrings::chatUnavailable();
    } catch (...) {
        notice = QString::fromStdString(BrowserAssistFailure::message(failure, BrowserAssistKind::Support));
    }
    state_.mutate([&](State& s) {
        s.sending = false;
        supportChatMark(s.messages, message.id, Message::State::Failed);
        if (consentRequired) s.needsConsent = true;
        if (notice)
            s.messages.push_back(
                Message{QUuid::createUuid(), Message::Role::Bot, std::move(*notice), Message::State::Sent, true});
    });
}

void SupportChatModel::remove(QUuid id) {
    const qsizetype index = indexOf(id);
    if (index < 0) return;
    const auto position = static_cast<std::size_t>(index);
    if (messages()[position].state == Message::State::Sending) return;
    state_.mutate([&](State& s) {
        if (position + 1 < s.messages.size() && s.messages[position + 1].isFailureNotice) {
            s.messages.erase(s.messages.begin() + static_cast<std::ptrdiff_t>(position + 1));
        }
        s.messages.erase(s.messages.begin() + static_cast<std::ptrdiff_t>(position));
    });
}

void SupportChatModel::showSuggestion(const OperationsContent& content) {
    state_.mutate([&](State& s) {
        s.messages.push_back(Message{QUuid::createUuid(), Message::Role::User, shownQuestion(content),
                                     Message::State::Sent, false});
        s.messages.push_back(Message{QUuid::createUuid(), Message::Role::Bot,
                                     boundedAnswer(std::string_view(content.body)), Message::State::Sent, false});
    });
}

void SupportChatModel::updateAvailability(bool enabled) {
    if (enabled == available() && enabled) return;
    if (enabled) {
        state_.mutate([](State& s) { s.available = true; });
        return;
    }
    abandon();
    state_.mutate([](State& s) {
        s.available = false;
        supportChatClear(s);
    });
}

void SupportChatModel::abandon() {
    generation_.advance();
    if (inFlight_) inFlight_->cancel();
    inFlight_.reset();
}

void SupportChatModel::forget() {
    abandon();
    state_.mutate(&supportChatClear);
}

void SupportChatModel::consumeToast() {
    state_.mutate([](State& s) { s.toast.reset(); });
}

}  // namespace qiv
