#include "BrowserFeature/Search/BrowserSearchModel.h"

#include "CoreKit/Unicode.h"

#include <algorithm>
#include <exception>

namespace qiv {
namespace {

QString trimmed(const QString& text) {
    return QString::fromStdString(unicode::trimWhitespace(text.toStdString()));
}

bool isSearchable(const QString& query) {
    return !query.isEmpty() && unicode::scalarCount(query.toStdString()) <= BrowserSearchModel::maxQueryLength;
}

}  // namespace

BrowserSearchModel::BrowserSearchModel(BrowserSearchRepository& repository, AccountID accountID, Sleeper& sleeper,
                                       QObject* parent)
    : QObject(parent), repository_(repository), accountID_(std::move(accountID)), sleeper_(sleeper) {}

BrowserSearchModel::~BrowserSearchModel() {
    // First, so that a task resumed by the cancellations below leaves the model alone.
    lifetime_.end();
    if (request_) request_->cancel();
    suggestionTask_.cancel();
}

void BrowserSearchModel::publish(const State& before) {
    if (state_ == before) return;
    Q_EMIT changed();
}

void BrowserSearchModel::setInput(const QString& input) {
    const State before = state_;
    applyInput(input);
    publish(before);
}

void BrowserSearchModel::setSearchConsent(bool on) {
    const State before = state_;
    applySearchConsent(on);
    publish(before);
}

void BrowserSearchModel::setNetworkSuggestions(bool on) {
    const State before = state_;
    applyNetworkSuggestions(on);
    publish(before);
}

void BrowserSearchModel::setAIConsent(bool on) {
    const State before = state_;
    applyAIConsent(on);
    publish(before);
}

void BrowserSearchModel::updateAI(bool enabled) {
    const State before = state_;
    state_.aiEnabled = enabled;
    if (!enabled) applyAIConsent(false);
    publish(before);
}

void BrowserSearchModel::prepare(const QString& query) {
    const State before = state_;
    applyClear();
    applyInput(query);
    owner_ = accountID_();
    scheduleSuggestions();
    if (!owner_) state_.error = QString::fromUtf8(signInText);
    publish(before);
}

QCoro::Task<void> BrowserSearchModel::submit() {
    return search(trimmed(state_.input), firstPage);
}

QCoro::Task<void> BrowserSearchModel::showPage(int page) {
    return search(completedQuery_, page);
}

void BrowserSearchModel::stop() {
    const State before = state_;
    cancelRequests();
    publish(before);
}

void BrowserSearchModel::clear() {
    const State before = state_;
    applyClear();
    publish(before);
}

bool BrowserSearchModel::isCurrent(Generation::Value generation, const QString& owner) const {
    if (!generation_.isCurrent(generation)) return false;
    if (owner_ != owner) return false;
    return accountID_() == owner;
}

void BrowserSearchModel::cancelRequests() {
    generation_.advance();
    suggestionGeneration_.advance();
    state_.loading = false;
    state_.suggestions.clear();
    // Last: a cancelled task may resume at once, and must find the new generation.
    std::optional<CancelSource> request = std::exchange(request_, std::nullopt);
    TaskHandle suggestions = std::exchange(suggestionTask_, TaskHandle());
    if (request) request->cancel();
    suggestions.cancel();
}

void BrowserSearchModel::scheduleSuggestions() {
    suggestionTask_.cancel();
    const Generation::Value pass = suggestionGeneration_.advance();
    state_.suggestions.clear();
    const QString query = trimmed(state_.input);
    if (!state_.networkSuggestions || state_.loading || !owner_ || !isSearchable(query)) return;
    const Generation::Value generation = generation_.current();
    suggestionTask_ =
        spawn([this, query, generation, pass, owner = *owner_](
                  CancelToken token) { return suggest(query, generation, pass, owner, std::move(token)); },
              this);
}

QCoro::Task<void> BrowserSearchModel::suggest(QString query, Generation::Value generation,
                                              Generation::Value suggestionGeneration, QString owner,
                                              CancelToken token) {
    const auto alive = lifetime_.watch();
    const auto stillWanted = [&] {
        return isCurrent(generation, owner) && state_.networkSuggestions &&
               suggestionGeneration_.isCurrent(suggestionGeneration);
    };
    // Every keystroke cancels this wait, so only a text at rest is sent.
    if (co_await sleeper_.sleepQuietly(suggestionDelay, token) == SleepOutcome::Cancelled) co_return;
    if (!alive || !stillWanted()) co_return;
    std::optional<std::vector<std::string>> texts;
    try {
        texts = co_await repository_.suggest(query.toStdString(), owner.toStdString(), token);
    } catch (...) {
        // Suggestions are a convenience: a failure shows nothing.
    }
    if (!alive || !texts || !stillWanted()) co_return;
    if (trimmed(state_.input) != query) co_return;
    const State before = state_;
    state_.suggestions.clear();
    for (const std::string& text : *texts) {
        if (state_.suggestions.size() == maxSuggestions) break;
        state_.suggestions.push_back(QString::fromStdString(text));
    }
    publish(before);
}

QCoro::Task<void> BrowserSearchModel::search(QString query, int page) {
    if (state_.loading) co_return;
    const auto alive = lifetime_.watch();
    State before = state_;
    if (!isSearchable(query) || page < firstPage || page > lastPage) {
        state_.error = QString::fromUtf8(invalidQueryText);
        publish(before);
        co_return;
    }
    if (!state_.searchConsent) {
        state_.error = QString::fromUtf8(consentText);
        publish(before);
        co_return;
    }
    if (!owner_) owner_ = accountID_();
    if (!owner_) {
        state_.error = QString::fromUtf8(signInText);
        publish(before);
        co_return;
    }
    const QString owner = *owner_;
    suggestionTask_.cancel();
    state_.suggestions.clear();
    suggestionGeneration_.advance();
    const Generation::Value generation = generation_.current();
    state_.loading = true;
    state_.error.reset();
    const bool ai = state_.aiEnabled && state_.aiConsent;
    activeAI_ = ai;
    // Another account signed in since the page was prepared: nothing is sent.
    if (!isCurrent(generation, owner)) {
        finish(generation);
        publish(before);
        co_return;
    }
    publish(before);

    CancelSource source;
    request_ = source;
    std::optional<BrowserSearchResult> answer;
    bool failed = false;
    try {
        answer = co_await repository_.search(query.toStdString(), page, ai, owner.toStdString(), source.token());
    } catch (const CancelledError&) {
    } catch (...) {
        failed = true;
    }
    if (!alive) co_return;
    before = state_;
    const bool current = isCurrent(generation, owner);
    if (answer) {
        if (current && state_.searchConsent && (!ai || state_.aiConsent)) {
            state_.result = std::move(answer);
            state_.page = page;
            completedQuery_ = query;
        }
    } else if (failed && current) {
        state_.error = QString::fromUtf8(failedText);
    }
    finish(generation);
    publish(before);
}

void BrowserSearchModel::finish(Generation::Value generation) {
    // A cancellation since has already reset these for the next search.
    if (!generation_.isCurrent(generation)) return;
    state_.loading = false;
    activeAI_ = false;
    request_.reset();
}

void BrowserSearchModel::applyInput(const QString& input) {
    if (input == state_.input) return;
    state_.input = input;
    scheduleSuggestions();
}

void BrowserSearchModel::applySearchConsent(bool on) {
    state_.searchConsent = on;
    if (on) return;
    cancelRequests();
    state_.result.reset();
}

void BrowserSearchModel::applyNetworkSuggestions(bool on) {
    state_.networkSuggestions = on;
    if (on) {
        scheduleSuggestions();
        return;
    }
    suggestionTask_.cancel();
    state_.suggestions.clear();
}

void BrowserSearchModel::applyAIConsent(bool on) {
    state_.aiConsent = on;
    if (on || !activeAI_) return;
    cancelRequests();
    state_.result.reset();
}

void BrowserSearchModel::applyClear() {
    cancelRequests();
    owner_.reset();
    applyInput(QString());
    completedQuery_.clear();
    state_.result.reset();
    state_.error.reset();
    state_.page = firstPage;
    applySearchConsent(false);
    applyNetworkSuggestions(false);
    applyAIConsent(false);
}

}  // namespace qiv
