#include "SettingsFeature/Support/SupportChatModel.h"

#include "CoreKit/Async/WithTimeout.h"
#include "DomainKit/Browser/BrowserAssistFailure.h"
#include "DomainKit/Browser/BrowserAssistRequest.h"
#include "DomainKit/Browser/BrowserAssistUseCase.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <QtCore/QTextBoundaryFinder>

#include <algorithm>
#include <exception>
#include <utility>

namespace qiv {
namespace {

// Marks an attempt busy from its entry checks until it reaches its request
// or stops, so that a second attempt cannot start meanwhile.
class SupportChatAttempt {
public:
    SupportChatAttempt(bool& busy, LifetimeGuard::Watch alive) : busy_(&busy), alive_(std::move(alive)) {
        *busy_ = true;
    }
    SupportChatAttempt(const SupportChatAttempt&) = delete;
    SupportChatAttempt& operator=(const SupportChatAttempt&) = delete;
    ~SupportChatAttempt() { release(); }
    void release() {
        if (busy_ && alive_) *busy_ = false;
        busy_ = nullptr;
    }

private:
    bool* busy_;
    LifetimeGuard::Watch alive_;
};

QString supportChatTrimmed(const QString& text) {
    return text.trimmed();
}

}  // namespace

SupportChatModel::SupportChatModel(SettingsServices services, DataSharingConsentCenter& consents, Sleeper& sleeper,
                                   QObject* parent)
    : QObject(parent), services_(std::move(services)), consents_(consents), sleeper_(sleeper) {
    // The connection ends with either object.
    connect(&consents_, &DataSharingConsentCenter::revocations, this, [this](DataSharingConsent consent) {
        if (consent == DataSharingConsent::AI) forget();
    });
}

SupportChatModel::~SupportChatModel() {
    // The request in flight ends at once, before the lifetime guard goes:
    // outdated and with its question gone, it touches nothing.
    ++generation_;
    messages_.clear();
    if (inFlight_) inFlight_->cancel();
}

QString SupportChatModel::boundedAnswer(QString text) {
    // No text of at most answerLimit UTF-16 units holds more characters than that.
    if (text.size() <= answerLimit) return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype counted = 0;
    qsizetype end = 0;
    // Walks answerLimit characters at most, whatever the answer's length.
    while (counted < answerLimit) {
        const qsizetype next = characters.toNextBoundary();
        if (next < 0) return text;
        end = next;
        ++counted;
    }
    if (end >= text.size()) return text;
    text.truncate(end);
    return text + SettingsStrings::chatAnswerCut();
}

bool SupportChatModel::canSend() const {
    return available_ && !sending_ && !attempting_ && !supportChatTrimmed(input_).isEmpty();
}

void SupportChatModel::setInput(QString input) {
    if (input == input_) return;
    input_ = std::move(input);
    Q_EMIT changed();
}

qsizetype SupportChatModel::indexOf(const QUuid& id) const {
    const auto found =
        std::find_if(messages_.begin(), messages_.end(), [&id](const Message& message) { return message.id == id; });
    return found == messages_.end() ? -1 : static_cast<qsizetype>(found - messages_.begin());
}

void SupportChatModel::mark(const QUuid& id, Message::State state) {
    const qsizetype index = indexOf(id);
    if (index < 0) return;
    messages_[static_cast<std::size_t>(index)].state = state;
}

QCoro::Task<std::optional<SupportChatModel::Owner>> SupportChatModel::owner(std::int64_t generation) {
    if (!services_.accountID) co_return Owner{};
    const auto alive = lifetime_.watch();
    auto provider = *services_.accountID;
    std::optional<std::string> account = co_await provider();
    if (!alive || generation != generation_ || !account) co_return std::nullopt;
    co_return Owner{std::move(account)};
}

QCoro::Task<bool> SupportChatModel::permitted(std::int64_t generation, Owner owner) {
    const auto alive = lifetime_.watch();
    if (generation != generation_) co_return false;
    auto syncConfig = services_.syncConfig;
    const AppConfig config = co_await syncConfig->current();
    if (!alive || generation != generation_) co_return false;
    if (!config.featureSupportChatEnabled()) {
        available_ = false;
        forget();
        co_return false;
    }
    if (services_.accountID) {
        auto provider = *services_.accountID;
        const std::optional<std::string> account = co_await provider();
        if (!alive || generation != generation_) co_return false;
        if (account != owner.accountId) co_return false;
    }
    co_return available_;
}

QCoro::Task<void> SupportChatModel::send() {
    const QString text = supportChatTrimmed(input_);
    if (!available_ || sending_ || attempting_ || text.isEmpty()) co_return;
    if (const auto problem = BrowserAssistRequest::textLengthProblem(text.toStdString())) {
        toast_ = QString::fromStdString(*problem);
        Q_EMIT changed();
        co_return;
    }
    const auto alive = lifetime_.watch();
    SupportChatAttempt attempt(attempting_, alive);
    Q_EMIT changed();
    const std::int64_t generation = generation_;
    const std::optional<Owner> owner = co_await this->owner(generation);
    if (!alive || !owner) co_return;
    const bool granted = co_await consents_.requestConsent(DataSharingConsent::AI);
    if (!alive) co_return;
    if (!granted) {
        if (generation == generation_) needsConsent_ = true;
        attempt.release();
        Q_EMIT changed();
        co_return;
    }
    if (!co_await permitted(generation, *owner)) {
        if (!alive) co_return;
        attempt.release();
        Q_EMIT changed();
        co_return;
    }
    if (!alive) co_return;
    attempt.release();
    needsConsent_ = false;
    input_.clear();
    Message question{QUuid::createUuid(), Message::Role::User, text, Message::State::Sending, false};
    messages_.push_back(question);
    Q_EMIT changed();
    co_await ask(std::move(question), *owner);
}

QCoro::Task<void> SupportChatModel::enable() {
    if (!available_) co_return;
    const auto alive = lifetime_.watch();
    const std::int64_t generation = generation_;
    const std::optional<Owner> owner = co_await this->owner(generation);
    if (!alive || !owner) co_return;
    const bool granted = co_await consents_.requestConsent(DataSharingConsent::AI);
    if (!alive) co_return;
    if (!co_await permitted(generation, *owner)) co_return;
    if (!alive) co_return;
    needsConsent_ = !granted;
    Q_EMIT changed();
}

QCoro::Task<void> SupportChatModel::resend(QUuid id) {
    if (!available_ || sending_ || attempting_) co_return;
    const qsizetype index = indexOf(id);
    if (index < 0) co_return;
    const Message& found = messages_[static_cast<std::size_t>(index)];
    if (found.role != Message::Role::User || found.state != Message::State::Failed) co_return;

    const auto alive = lifetime_.watch();
    SupportChatAttempt attempt(attempting_, alive);
    Q_EMIT changed();
    const std::int64_t generation = generation_;
    const std::optional<Owner> owner = co_await this->owner(generation);
    if (!alive || !owner) co_return;
    const bool granted = co_await consents_.requestConsent(DataSharingConsent::AI);
    if (!alive) co_return;
    if (!granted) {
        if (generation == generation_) needsConsent_ = true;
        attempt.release();
        Q_EMIT changed();
        co_return;
    }
    const bool allowed = co_await permitted(generation, *owner);
    if (!alive) co_return;
    attempt.release();
    const auto position = static_cast<std::size_t>(index);
    if (!allowed || position >= messages_.size() || messages_[position].id != id) {
        Q_EMIT changed();
        co_return;
    }
    if (position + 1 < messages_.size() && messages_[position + 1].isFailureNotice) {
        messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(position + 1));
    }
    messages_[position].state = Message::State::Sending;
    Message question = messages_[position];
    Q_EMIT changed();
    co_await ask(std::move(question), *owner);
}

QCoro::Task<void> SupportChatModel::ask(Message message, Owner owner) {
    std::optional<BrowserAssistRequest> request;
    try {
        request = BrowserAssistRequest::support(message.text.toStdString());
    } catch (...) {
        mark(message.id, Message::State::Failed);
        toast_ =
            QString::fromStdString(BrowserAssistFailure::message(std::current_exception(), BrowserAssistKind::Support));
        Q_EMIT changed();
        co_return;
    }
    const std::int64_t mine = ++generation_;
    sending_ = true;
    CancelSource source;
    inFlight_ = source;
    Q_EMIT changed();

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
    if (generation_ != mine) {
        // Superseded without the chat being cleared: the question must not
        // stay "sending", which cannot be deleted.
        const qsizetype index = indexOf(message.id);
        if (index >= 0 && messages_[static_cast<std::size_t>(index)].state == Message::State::Sending) {
            mark(message.id, Message::State::Failed);
            Q_EMIT changed();
        }
        co_return;
    }
    sending_ = false;
    inFlight_.reset();
    const auto notice = [this](QString text) {
        messages_.push_back(
            Message{QUuid::createUuid(), Message::Role::Bot, std::move(text), Message::State::Sent, true});
    };
    if (answer) {
        mark(message.id, Message::State::Sent);
        messages_.push_back(Message{QUuid::createUuid(), Message::Role::Bot,
                                    boundedAnswer(QString::fromStdString(*answer)), Message::State::Sent, false});
        Q_EMIT changed();
        co_return;
    }
    mark(message.id, Message::State::Failed);
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledError&) {
        // Not a failure to report (the consent went meanwhile): the question
        // can be resent or deleted.
    } catch (const BrowserAssistUseCase::ConsentRequired&) {
        needsConsent_ = true;
    } catch (const TimeoutError&) {
        notice(SettingsStrings::chatUnavailable());
    } catch (...) {
        notice(QString::fromStdString(BrowserAssistFailure::message(failure, BrowserAssistKind::Support)));
    }
    Q_EMIT changed();
}

void SupportChatModel::remove(QUuid id) {
    const qsizetype index = indexOf(id);
    if (index < 0) return;
    const auto position = static_cast<std::size_t>(index);
    if (messages_[position].state == Message::State::Sending) return;
    if (position + 1 < messages_.size() && messages_[position + 1].isFailureNotice) {
        messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(position + 1));
    }
    messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(position));
    Q_EMIT changed();
}

void SupportChatModel::showSuggestion(const OperationsContent& content) {
    messages_.push_back(Message{QUuid::createUuid(), Message::Role::User, QString::fromStdString(content.title),
                                Message::State::Sent, false});
    messages_.push_back(Message{QUuid::createUuid(), Message::Role::Bot,
                                boundedAnswer(QString::fromStdString(content.body)), Message::State::Sent, false});
    Q_EMIT changed();
}

void SupportChatModel::updateAvailability(bool enabled) {
    if (enabled == available_ && enabled) return;
    available_ = enabled;
    if (!enabled) {
        forget();
        return;
    }
    Q_EMIT changed();
}

void SupportChatModel::forget() {
    ++generation_;
    if (inFlight_) inFlight_->cancel();
    inFlight_.reset();
    sending_ = false;
    messages_.clear();
    input_.clear();
    needsConsent_ = false;
    Q_EMIT changed();
}

void SupportChatModel::consumeToast() {
    if (!toast_) return;
    toast_.reset();
    Q_EMIT changed();
}

}  // namespace qiv
