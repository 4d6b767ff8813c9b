#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace qiv {

// A model's state that announces a real change: every write compares the new
// value with the one held before and calls `announce` only when they differ,
// so views that re-read the state on each announcement never redraw for
// nothing. `announce` runs after the new value is held, so it may read it
// back, and it is given the value held before, so an owner with finer
// signals can tell which part changed. Used from one thread.
template <class State>
class AnnouncedState {
public:
    using Announce = std::function<void(const State& previous)>;

    explicit AnnouncedState(Announce announce, State initial = State{})
        : value_(std::move(initial)), announce_(std::move(announce)) {}
    template <class Plain>
        requires std::is_invocable_v<Plain&> && (!std::is_invocable_v<Plain&, const State&>)
    explicit AnnouncedState(Plain announce, State initial = State{})
        : AnnouncedState(Announce([announce = std::move(announce)](const State&) mutable { announce(); }),
                         std::move(initial)) {}
    AnnouncedState(const AnnouncedState&) = delete;
    AnnouncedState& operator=(const AnnouncedState&) = delete;

    const State& get() const { return value_; }
    const State* operator->() const { return &value_; }
    const State& operator*() const { return value_; }

    // Holds `next`; true (and announced) when it differs from the held value.
    bool set(State next) {
        if (next == value_) return false;
        State previous = std::exchange(value_, std::move(next));
        if (announce_) announce_(previous);
        return true;
    }

    // Applies `change` to a copy and holds the result as `set` does.
    template <class Change>
    bool mutate(Change&& change) {
        State next = value_;
        std::forward<Change>(change)(next);
        return set(std::move(next));
    }

    // Several writes in place, announced once when the edit ends, and only if
    // the value then differs from the one held when it began. For work that
    // reads the state between its writes; edits may nest (the outermost
    // announces).
    class Edit {
    public:
        explicit Edit(AnnouncedState& owner) : owner_(owner), outermost_(owner.editDepth_++ == 0) {
            if (outermost_) owner_.before_.emplace(owner_.value_);
        }
        ~Edit() {
            --owner_.editDepth_;
            if (!outermost_) return;
            const State previous = std::move(*owner_.before_);
            owner_.before_.reset();
            if (previous == owner_.value_) return;
            if (owner_.announce_) owner_.announce_(previous);
        }
        Edit(const Edit&) = delete;
        Edit& operator=(const Edit&) = delete;

        State& operator*() const { return owner_.value_; }
        State* operator->() const { return &owner_.value_; }

    private:
        AnnouncedState& owner_;
        bool outermost_;
    };
    [[nodiscard]] Edit edit() { return Edit(*this); }

private:
    State value_;
    // Held while an edit is open; a state need not be default-constructible.
    std::optional<State> before_;
    int editDepth_ = 0;
    Announce announce_;
};

}  // namespace qiv
