#pragma once

#include "CoreKit/AnnouncedState.h"
#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Search/BrowserSubmission.h"
#include "BrowserFeature/Search/BrowserSuggestion.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace qiv {

// The editing model behind one address or search field: the text, whether it
// is being edited, the ranked suggestions with the keyboard selection and
// whether the panel is open. Typing recomputes after a quiet `debounce`;
// every other recompute is immediate. Navigates nothing: Return gives a
// `BrowserSubmission` for the window to hand to its session. Its only library
// writes are deleting one row and clearing the recent searches; it does not
// follow the library, which reaches the list at the next recompute.
// Main thread only. The library and the sleeper must outlive the model; a
// debounce still waiting when the model goes does nothing.
class AddressBarModel : public QObject {
    Q_OBJECT

public:
    struct State {
        QString text;
        bool isEditing = false;
        std::vector<BrowserSuggestion> suggestions;
        // Into `suggestions`, the highlighted row.
        std::optional<std::size_t> selectedIndex;
        bool isSuggestionListOpen = false;

        bool operator==(const State&) const = default;
    };

    // What a browser window gives both of its fields.
    static constexpr Nanoseconds windowDebounce = std::chrono::milliseconds(150);

    AddressBarModel(BrowserLibrary& library, Nanoseconds debounce, bool incognito, Sleeper& sleeper,
                    QObject* parent = nullptr);

    const State& state() const { return state_.get(); }
    bool isIncognito() const { return incognito_; }

    // The list stands for recent searches: an empty field with rows.
    bool showsRecentSearches() const;
    std::optional<BrowserSuggestion> selectedSuggestion() const;

    // The preferences' suggestion switch: whether history, bookmarks and recent
    // searches may be offered. Takes effect at the next recompute.
    bool showsLocalSuggestions() const { return showsLocalSuggestions_; }
    void setShowsLocalSuggestions(bool shows) { showsLocalSuggestions_ = shows; }

    // Focus gained; a second call while editing changes nothing.
    void beginEditing(const QString& initialText);
    // Opens the list and recomputes it after the debounce. Until then the
    // highlighted row, picked for the old text, is not what Return, Tab or
    // Delete act on, unless the user moves the selection.
    void textDidChange(const QString& text);
    void recompute(bool immediately);
    void endEditing();
    void clearRecentSearches();

    // True when the key was used; false lets the field give it its usual effect.
    bool moveSelection(int delta);
    bool completeSelection();
    bool deleteSelection();
    bool dismissSuggestions();

    std::optional<BrowserSubmission> submission() const;

Q_SIGNALS:
    void changed();

private:
    void update(State next);
    void cancelPending();
    std::vector<BrowserSuggestion> computeNow(const QString& fieldText) const;
    // Cancels the debounce; `next` with the list computed for its text and the
    // first row highlighted while there is text.
    State recomputedNow(State next);
    QCoro::Task<void> debounced(Generation::Value generation, CancelToken token);
    // The selected row, unless it was picked for an older text.
    std::optional<BrowserSuggestion> currentSelection() const;

    BrowserLibrary& library_;
    Nanoseconds debounce_;
    bool incognito_;
    Sleeper& sleeper_;
    bool showsLocalSuggestions_ = true;
    AnnouncedState<State> state_{[this] { Q_EMIT changed(); }};
    // Typed since the list was computed, and the selection not moved since.
    bool staleSelection_ = false;
    TaskHandle pending_;
    // Raised by every cancellation, so a debounce that wakes late is dropped.
    Generation generation_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
