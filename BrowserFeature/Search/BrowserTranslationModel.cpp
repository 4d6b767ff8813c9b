#include "BrowserFeature/Search/BrowserTranslationModel.h"

#include "DomainKit/Browser/BrowserAssistFailure.h"
#include "DomainKit/Browser/BrowserAssistRequest.h"

#include <exception>
#include <set>

namespace qiv {

BrowserTranslationModel::BrowserTranslationModel(BrowserAssistRepository& assist, DataSharingConsentStore& consents,
                                                 Config config, AccountID accountID, ReportConsent reportConsent,
                                                 QObject* parent)
    : QObject(parent),
      assist_(assist, consents),
      consents_(consents),
      config_(std::move(config)),
      accountID_(std::move(accountID)),
      reportConsent_(std::move(reportConsent)) {}

BrowserTranslationModel::~BrowserTranslationModel() {
    // First, so that an attempt resumed by the cancellation leaves the model alone.
    lifetime_.end();
    if (attempt_) attempt_->cancel();
}

void BrowserTranslationModel::publish(const State& before) {
    if (state_ == before) return;
    Q_EMIT changed();
}

void BrowserTranslationModel::setInput(const QString& input) {
    const State before = state_;
    state_.input = input;
    publish(before);
}

void BrowserTranslationModel::setTarget(BrowserAssistTarget target) {
    const State before = state_;
    state_.target = target;
    publish(before);
}

void BrowserTranslationModel::clear() {
    const State before = state_;
    applyClear();
    publish(before);
}

void BrowserTranslationModel::updateAvailability(bool available) {
    const State before = state_;
    state_.available = available;
    if (!available) {
        applyClear();
        state_.error = QString::fromUtf8(unavailableText);
    }
    publish(before);
}

void BrowserTranslationModel::applyClear() {
    generation_.advance();
    state_.input.clear();
    state_.result.clear();
    state_.error.reset();
    state_.needsConsent = false;
    state_.sending = false;
    // Last: the cancelled attempt may resume at once and must find the new generation.
    if (auto attempt = std::exchange(attempt_, std::nullopt)) attempt->cancel();
}

bool BrowserTranslationModel::mayGoOn(Generation::Value generation, const QString& owner) {
    if (!generation_.isCurrent(generation)) return false;
    const bool switchedOn = config_().featureTranslateEnabled();
    if (accountID_() != owner) return false;
    if (!switchedOn) {
        state_.available = false;
        applyClear();
        state_.error = QString::fromUtf8(unavailableText);
        return false;
    }
    return state_.available;
}

void BrowserTranslationModel::endAttempt(Generation::Value generation) {
    // After a clear() the state is already reset and may belong to a new attempt.
    if (!generation_.isCurrent(generation)) return;
    state_.sending = false;
    attempt_.reset();
}

QCoro::Task<void> BrowserTranslationModel::translate(bool acceptConsent) {
    if (state_.sending) co_return;
    const auto alive = lifetime_.watch();
    const Generation::Value generation = generation_.current();
    State before = state_;
    state_.sending = true;
    state_.error.reset();
    state_.result.clear();

    // Checked before anything else: a blank or too long text asks no account.
    std::optional<BrowserAssistRequest> request;
    try {
        request = BrowserAssistRequest::translate(state_.input.toStdString(), state_.target);
    } catch (...) {
        state_.error = QString::fromStdString(
            BrowserAssistFailure::message(std::current_exception(), BrowserAssistKind::Translate));
    }
    if (!request) {
        endAttempt(generation);
        publish(before);
        co_return;
    }
    const std::optional<QString> account = accountID_();
    if (!account) {
        state_.error = QString::fromUtf8(signInText);
        endAttempt(generation);
        publish(before);
        co_return;
    }
    const QString owner = *account;
    const auto stop = [&] {
        endAttempt(generation);
        publish(before);
    };
    if (!mayGoOn(generation, owner)) {
        stop();
        co_return;
    }
    CancelSource source;
    attempt_ = source;
    const CancelToken token = source.token();
    publish(before);

    std::set<DataSharingConsent> granted = co_await consents_.read(owner.toStdString());
    if (!alive) co_return;
    before = state_;
    if (!mayGoOn(generation, owner)) {
        stop();
        co_return;
    }
    if (!granted.contains(DataSharingConsent::Translation)) {
        if (!acceptConsent) {
            state_.needsConsent = true;
            stop();
            co_return;
        }
        granted.insert(DataSharingConsent::Translation);
        const bool stored = co_await consents_.write(granted, owner.toStdString(), token);
        if (!alive) co_return;
        before = state_;
        // A refused write ends the attempt without a word and sends nothing.
        if (!stored || !mayGoOn(generation, owner)) {
            stop();
            co_return;
        }
        if (reportConsent_) co_await reportConsent_(DataSharingConsent::Translation, true, owner);
        if (!alive) co_return;
        before = state_;
    }
    if (!mayGoOn(generation, owner)) {
        stop();
        co_return;
    }
    state_.needsConsent = false;
    publish(before);

    std::optional<std::string> text;
    std::exception_ptr failure;
    try {
        text = co_await assist_(std::move(*request), owner.toStdString(), token);
    } catch (const CancelledError&) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    before = state_;
    if (text) {
        if (mayGoOn(generation, owner)) state_.result = QString::fromStdString(*text);
    } else if (failure && generation_.isCurrent(generation) && accountID_() == owner) {
        // A failure for an account no longer signed in is dropped like an answer.
        state_.error = QString::fromStdString(BrowserAssistFailure::message(failure, BrowserAssistKind::Translate));
    }
    stop();
}

}  // namespace qiv
