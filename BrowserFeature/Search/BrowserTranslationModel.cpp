#include "BrowserFeature/Search/BrowserTranslationModel.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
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

void BrowserTranslationModel::setInput(const QString& input) {
    const auto edit = state_.edit();
    edit->input = input;
}

void BrowserTranslationModel::setTarget(BrowserAssistTarget target) {
    const auto edit = state_.edit();
    edit->target = target;
}

void BrowserTranslationModel::clear() {
    const auto edit = state_.edit();
    applyClear();
}

void BrowserTranslationModel::updateAvailability(bool available) {
    const auto edit = state_.edit();
    edit->available = available;
    if (!available) {
        applyClear();
        edit->error = BrowserStrings::translationUnavailable();
    }
}

void BrowserTranslationModel::applyClear() {
    generation_.advance();
    state_.edit()->input.clear();
    state_.edit()->result.clear();
    state_.edit()->error.reset();
    state_.edit()->needsConsent = false;
    state_.edit()->sending = false;
    // Last: the cancelled attempt may resume at once and must find the new generation.
    if (auto attempt = std::exchange(attempt_, std::nullopt)) attempt->cancel();
}

bool BrowserTranslationModel::mayGoOn(Generation::Value generation, const QString& owner) {
    if (!generation_.isCurrent(generation)) return false;
    const bool switchedOn = config_().featureTranslateEnabled();
    if (accountID_() != owner) return false;
    if (!switchedOn) {
        state_.edit()->available = false;
        applyClear();
        state_.edit()->error = BrowserStrings::translationUnavailable();
        return false;
    }
    return state_->available;
}

void BrowserTranslationModel::endAttempt(Generation::Value generation) {
    // After a clear() the state is already reset and may belong to a new attempt.
    if (!generation_.isCurrent(generation)) return;
    state_.edit()->sending = false;
    attempt_.reset();
}

QCoro::Task<void> BrowserTranslationModel::translate(bool acceptConsent) {
    if (state_->sending) co_return;
    const auto alive = lifetime_.watch();
    const Generation::Value generation = generation_.current();
    std::optional<AnnouncedState<State>::Edit> edit(std::in_place, state_);
    state_.edit()->sending = true;
    state_.edit()->error.reset();
    state_.edit()->result.clear();

    // Checked before anything else: a blank or too long text asks no account.
    std::optional<BrowserAssistRequest> request;
    try {
        request = BrowserAssistRequest::translate(state_->input.toStdString(), state_->target);
    } catch (...) {
        state_.edit()->error = QString::fromStdString(
            BrowserAssistFailure::message(std::current_exception(), BrowserAssistKind::Translate));
    }
    if (!request) {
        endAttempt(generation);
        edit.reset();
        co_return;
    }
    const std::optional<QString> account = accountID_();
    if (!account) {
        state_.edit()->error = BrowserStrings::translationNeedsSignIn();
        endAttempt(generation);
        edit.reset();
        co_return;
    }
    const QString owner = *account;
    const auto stop = [&] {
        endAttempt(generation);
        edit.reset();
    };
    if (!mayGoOn(generation, owner)) {
        stop();
        co_return;
    }
    CancelSource source;
    attempt_ = source;
    const CancelToken token = source.token();
    edit.reset();

    std::set<DataSharingConsent> granted = co_await consents_.read(owner.toStdString());
    if (!alive) co_return;
    edit.emplace(state_);
    if (!mayGoOn(generation, owner)) {
        stop();
        co_return;
    }
    if (!granted.contains(DataSharingConsent::Translation)) {
        if (!acceptConsent) {
            state_.edit()->needsConsent = true;
            stop();
            co_return;
        }
        granted.insert(DataSharingConsent::Translation);
        edit.reset();
        const bool stored = co_await consents_.write(granted, owner.toStdString(), token);
        if (!alive) co_return;
        edit.emplace(state_);
        // A refused write ends the attempt without a word and sends nothing.
        if (!stored || !mayGoOn(generation, owner)) {
            stop();
            co_return;
        }
        edit.reset();
        if (reportConsent_) co_await reportConsent_(DataSharingConsent::Translation, true, owner);
        if (!alive) co_return;
        edit.emplace(state_);
    }
    if (!mayGoOn(generation, owner)) {
        stop();
        co_return;
    }
    state_.edit()->needsConsent = false;
    edit.reset();

    std::optional<std::string> text;
    std::exception_ptr failure;
    try {
        text = co_await assist_(std::move(*request), owner.toStdString(), token);
    } catch (const CancelledError&) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    edit.emplace(state_);
    if (text) {
        if (mayGoOn(generation, owner)) state_.edit()->result = QString::fromStdString(*text);
    } else if (failure && generation_.isCurrent(generation) && accountID_() == owner) {
        // A failure for an account no longer signed in is dropped like an answer.
        state_.edit()->error = QString::fromStdString(BrowserAssistFailure::message(failure, BrowserAssistKind::Translate));
    }
    stop();
}

}  // namespace qiv
