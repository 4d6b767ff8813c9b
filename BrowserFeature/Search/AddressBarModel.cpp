#include "BrowserFeature/Search/AddressBarModel.h"

#include "BrowserFeature/Search/BrowserSuggestionRanker.h"
#include "CoreKit/Unicode.h"
#include "DomainKit/Browser/ResolveBrowserInputUseCase.h"

#include <algorithm>

namespace qiv {
namespace {

bool isBlank(const QString& text) {
    return unicode::trimWhitespace(text.toStdString()).empty();
}

}  // namespace

AddressBarModel::AddressBarModel(BrowserLibrary& library, Nanoseconds debounce, bool incognito, Sleeper& sleeper,
                                 QObject* parent)
    : QObject(parent), library_(library), debounce_(debounce), incognito_(incognito), sleeper_(sleeper) {}

bool AddressBarModel::showsRecentSearches() const {
    return isBlank(state_->text) && !state_->suggestions.empty();
}

std::optional<BrowserSuggestion> AddressBarModel::selectedSuggestion() const {
    if (!state_->selectedIndex || *state_->selectedIndex >= state_->suggestions.size()) return std::nullopt;
    return state_->suggestions[*state_->selectedIndex];
}

std::optional<BrowserSuggestion> AddressBarModel::currentSelection() const {
    if (staleSelection_) return std::nullopt;
    return selectedSuggestion();
}

void AddressBarModel::update(State next) {
    state_.set(std::move(next));
}

void AddressBarModel::cancelPending() {
    generation_.advance();
    pending_.cancel();
    pending_ = {};
}

std::vector<BrowserSuggestion> AddressBarModel::computeNow(const QString& fieldText) const {
    const std::string text = fieldText.toStdString();
    const ResolveBrowserInputUseCase resolver;
    if (!showsLocalSuggestions_) return BrowserSuggestionRanker::suggestions(text, BrowserLibraryState{}, resolver);
    if (incognito_) {
        return BrowserSuggestionRanker::suggestions(text, library_.state().incognitoSuggestionSource(), resolver);
    }
    return BrowserSuggestionRanker::suggestions(text, library_.state(), resolver);
}

AddressBarModel::State AddressBarModel::recomputedNow(State next) {
    cancelPending();
    staleSelection_ = false;
    next.suggestions = computeNow(next.text);
    // While typing the first row, usually the text itself, is what Return takes.
    next.selectedIndex =
        !isBlank(next.text) && !next.suggestions.empty() ? std::optional<std::size_t>(0) : std::nullopt;
    return next;
}

void AddressBarModel::recompute(bool immediately) {
    if (!immediately && debounce_ > Nanoseconds::zero()) {
        cancelPending();
        const auto generation = generation_.current();
        pending_ =
            spawn([this, generation](CancelToken token) { return debounced(generation, std::move(token)); }, this);
        return;
    }
    update(recomputedNow(state_.get()));
}

QCoro::Task<void> AddressBarModel::debounced(Generation::Value generation, CancelToken token) {
    const auto alive = lifetime_.watch();
    co_await sleeper_.sleepQuietly(debounce_, token);
    if (!alive || token.isCancelled() || !generation_.isCurrent(generation)) co_return;
    pending_ = {};
    // The text and the library as they are now, not as they were at the keystroke.
    update(recomputedNow(state_.get()));
}

void AddressBarModel::beginEditing(const QString& initialText) {
    if (state_->isEditing) return;
    State next = state_.get();
    next.isEditing = true;
    next.text = initialText;
    next.isSuggestionListOpen = isBlank(initialText);
    update(recomputedNow(std::move(next)));
}

void AddressBarModel::textDidChange(const QString& text) {
    State next = state_.get();
    next.text = text;
    next.isSuggestionListOpen = true;
    // The list and its highlighted row are the old text's: a pasted address
    // sent before the new list arrives must not open the old row.
    staleSelection_ = true;
    update(std::move(next));
    recompute(false);
}

void AddressBarModel::endEditing() {
    cancelPending();
    staleSelection_ = false;
    State next = state_.get();
    next.isEditing = false;
    next.isSuggestionListOpen = false;
    next.suggestions.clear();
    next.selectedIndex.reset();
    update(std::move(next));
}

void AddressBarModel::clearRecentSearches() {
    library_.clearRecentSearches();
    update(recomputedNow(state_.get()));
}

bool AddressBarModel::moveSelection(int delta) {
    if (!state_->isSuggestionListOpen || state_->suggestions.empty()) return false;
    const auto count = static_cast<long long>(state_->suggestions.size());
    // From no selection, down starts at the first row and up at the last.
    const long long start = state_->selectedIndex ? static_cast<long long>(*state_->selectedIndex)
                            : delta < 1          ? count
                                                 : -1;
    State next = state_.get();
    next.selectedIndex = static_cast<std::size_t>(std::clamp(start + delta, 0LL, count - 1));
    // A row the user moved to counts, even in the old text's list.
    staleSelection_ = false;
    update(std::move(next));
    return true;
}

bool AddressBarModel::completeSelection() {
    if (!state_->isSuggestionListOpen) return false;
    const auto selected = currentSelection();
    if (!selected) return false;
    State next = state_.get();
    next.text = QString::fromStdString(selected->completionText());
    update(recomputedNow(std::move(next)));
    return true;
}

bool AddressBarModel::deleteSelection() {
    if (!state_->isSuggestionListOpen) return false;
    const auto selected = currentSelection();
    if (!selected) return false;
    const auto& action = selected->action;
    if (selected->kind == BrowserSuggestionKind::RecentSearch &&
        action.kind() == BrowserSuggestionAction::Kind::Search) {
        library_.removeRecentSearch(action.query());
    } else if (selected->kind == BrowserSuggestionKind::History &&
               action.kind() == BrowserSuggestionAction::Kind::Open) {
        library_.removeHistory(action.url());
    } else {
        return false;
    }
    const std::size_t oldIndex = state_->selectedIndex.value_or(0);
    State next = recomputedNow(state_.get());
    // The row that took the deleted one's place stays highlighted.
    next.selectedIndex = next.suggestions.empty()
                             ? std::nullopt
                             : std::optional<std::size_t>(std::min(oldIndex, next.suggestions.size() - 1));
    update(std::move(next));
    return true;
}

bool AddressBarModel::dismissSuggestions() {
    if (!state_->isSuggestionListOpen || state_->suggestions.empty()) return false;
    cancelPending();
    State next = state_.get();
    next.isSuggestionListOpen = false;
    update(std::move(next));
    return true;
}

std::optional<BrowserSubmission> AddressBarModel::submission() const {
    if (state_->isSuggestionListOpen) {
        if (auto selected = currentSelection()) return BrowserSubmission::suggestion(selected->action);
    }
    std::string trimmed = unicode::trimWhitespace(state_->text.toStdString());
    if (trimmed.empty()) return std::nullopt;
    return BrowserSubmission::text(std::move(trimmed));
}

}  // namespace qiv
