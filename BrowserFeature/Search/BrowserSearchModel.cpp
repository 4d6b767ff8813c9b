#include "BrowserFeature/Search/BrowserSearchModel.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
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

void BrowserSearchModel::setInput(const QString& input) {
    const auto edit = state_.edit();
    applyInput(input);
}

void BrowserSearchModel::setSearchConsent(bool on) {
    const auto edit = state_.edit();
    applySearchConsent(on);
}

void BrowserSearchModel::setNetworkSuggestions(bool on) {
    const auto edit = state_.edit();
    applyNetworkSuggestions(on);
}

void BrowserSearchModel::setAIConsent(bool on) {
    const auto edit = state_.edit();
    applyAIConsent(on);
}

void BrowserSearchModel::updateAI(bool enabled) {
    const auto edit = state_.edit();
    edit->aiEnabled = enabled;
    if (!enabled) applyAIConsent(false);
}

void BrowserSearchModel::prepare(const QString& query) {
    const auto edit = state_.edit();
    applyClear();
    applyInput(query);
    owner_ = accountID_();
    scheduleSuggestions();
    if (!owner_) edit->error = BrowserStrings::searchNeedsSignIn();
}

QCoro::Task<void> BrowserSearchModel::submit() {
    return search(trimmed(state_->input), firstPage);
}

QCoro::Task<void> BrowserSearchModel::showPage(int page) {
    return search(completedQuery_, page);
}

void BrowserSearchModel::stop() {
    const auto edit = state_.edit();
    cancelRequests();
}

void BrowserSearchModel::clear() {
    const auto edit = state_.edit();
    applyClear();
}

bool BrowserSearchModel::isCurrent(Generation::Value generation, const QString& owner) const {
    if (!generation_.isCurrent(generation)) return false;
    if (owner_ != owner) return false;
    return accountID_() == owner;
}

void BrowserSearchModel::cancelRequests() {
    const auto edit = state_.edit();
    generation_.advance();
    suggestionGeneration_.advance();
    edit->loading = false;
    edit->suggestions.clear();
    // Last: a cancelled task may resume at once, and must find the new generation.
    std::optional<CancelSource> request = std::exchange(request_, std::nullopt);
    TaskHandle suggestions = std::exchange(suggestionTask_, TaskHandle());
    if (request) request->cancel();
    suggestions.cancel();
}

void BrowserSearchModel::scheduleSuggestions() {
    const auto edit = state_.edit();
    suggestionTask_.cancel();
    const Generation::Value pass = suggestionGeneration_.advance();
    edit->suggestions.clear();
    const QString query = trimmed(edit->input);
    if (!edit->networkSuggestions || edit->loading || !owner_ || !isSearchable(query)) return;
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
        return isCurrent(generation, owner) && state_->networkSuggestions &&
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
    if (trimmed(state_->input) != query) co_return;
    auto edit = state_.edit();
    edit->suggestions.clear();
    for (const std::string& text : *texts) {
        if (edit->suggestions.size() == maxSuggestions) break;
        edit->suggestions.push_back(QString::fromStdString(text));
    }
}

QCoro::Task<void> BrowserSearchModel::search(QString query, int page) {
    if (state_->loading) co_return;
    const auto alive = lifetime_.watch();
    QString owner;
    Generation::Value generation = 0;
    bool ai = false;
    {
        auto edit = state_.edit();
        if (!isSearchable(query) || page < firstPage || page > lastPage) {
            edit->error = BrowserStrings::searchInvalidQuery();
            co_return;
        }
        if (!edit->searchConsent) {
            edit->error = BrowserStrings::searchNeedsConsent();
            co_return;
        }
        if (!owner_) owner_ = accountID_();
        if (!owner_) {
            edit->error = BrowserStrings::searchNeedsSignIn();
            co_return;
        }
        owner = *owner_;
        suggestionTask_.cancel();
        edit->suggestions.clear();
        suggestionGeneration_.advance();
        generation = generation_.current();
        edit->loading = true;
        edit->error.reset();
        ai = edit->aiEnabled && edit->aiConsent;
        activeAI_ = ai;
        // Another account signed in since the page was prepared: nothing is sent.
        if (!isCurrent(generation, owner)) {
            finish(generation);
            co_return;
        }
    }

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
    auto edit = state_.edit();
    const bool current = isCurrent(generation, owner);
    if (answer) {
        if (current && edit->searchConsent && (!ai || edit->aiConsent)) {
            edit->result = std::move(answer);
            edit->page = page;
            completedQuery_ = query;
        }
    } else if (failed && current) {
        edit->error = BrowserStrings::searchFailed();
    }
    finish(generation);
}

void BrowserSearchModel::finish(Generation::Value generation) {
    const auto edit = state_.edit();
    // A cancellation since has already reset these for the next search.
    if (!generation_.isCurrent(generation)) return;
    edit->loading = false;
    activeAI_ = false;
    request_.reset();
}

void BrowserSearchModel::applyInput(const QString& input) {
    const auto edit = state_.edit();
    if (input == edit->input) return;
    edit->input = input;
    scheduleSuggestions();
}

void BrowserSearchModel::applySearchConsent(bool on) {
    const auto edit = state_.edit();
    edit->searchConsent = on;
    if (on) return;
    cancelRequests();
    edit->result.reset();
}

void BrowserSearchModel::applyNetworkSuggestions(bool on) {
    const auto edit = state_.edit();
    edit->networkSuggestions = on;
    if (on) {
        scheduleSuggestions();
        return;
    }
    suggestionTask_.cancel();
    edit->suggestions.clear();
}

void BrowserSearchModel::applyAIConsent(bool on) {
    const auto edit = state_.edit();
    edit->aiConsent = on;
    if (on || !activeAI_) return;
    cancelRequests();
    edit->result.reset();
}

void BrowserSearchModel::applyClear() {
    const auto edit = state_.edit();
    cancelRequests();
    owner_.reset();
    applyInput(QString());
    completedQuery_.clear();
    edit->result.reset();
    edit->error.reset();
    edit->page = firstPage;
    applySearchConsent(false);
    applyNetworkSuggestions(false);
    applyAIConsent(false);
}

}  // namespace qiv
