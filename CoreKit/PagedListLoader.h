#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/PagedList.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace qiv {

// Loads the pages of one `PagedList` held in an owner's announced state:
// the first page replaces the list, each further page is appended to it.
// Every write goes through the owner's state, one announced change per step.
// A load started under one number of the owner's generation keeps its
// result only while that number is current (an account change advances it
// and resets the list); a further page's flag stays up until its request
// ends all the same, so no second one starts meanwhile. A load whose loader
// is gone touches nothing.
// `Page` has `items` and `nextCursor`. A member of the owner after its state
// and generation; main thread.
template <class State, class Page>
class PagedListLoader {
public:
    using Item = typename decltype(Page::items)::value_type;
    using List = PagedList<Item>;
    using Fetch = std::function<QCoro::Task<Page>(std::string cursor)>;
    // The text a failure shows; none for a quiet one, which shows nothing.
    using Word = std::function<std::optional<QString>(const std::exception_ptr&)>;

    struct Rules {
        Fetch fetch;
        // The failed first page's state text.
        Word firstFailed;
        // A failed further page's text, given to `moreFailedIn`.
        Word moreFailed;
        // A quiet failure of the first page leaves the state it found; else back to idle.
        bool quietKeepsState = true;
        // Also done in the change that holds a first page (e.g. drop a selection that went).
        std::function<void(State&)> firstLoadedIn;
        // Where a failed further page's text goes, in the same change (e.g. a toast).
        std::function<void(State&, QString)> moreFailedIn;
    };

    PagedListLoader(AnnouncedState<State>& state, List State::*list, const Generation& generation, Rules rules)
        : state_(state), list_(list), generation_(generation), rules_(std::move(rules)) {}
    PagedListLoader(const PagedListLoader&) = delete;
    PagedListLoader& operator=(const PagedListLoader&) = delete;

    // The first page again; nothing while one is loading.
    QCoro::Task<void> loadFirst() {
        if (list().state.kind() == LoadState::Kind::Loading) co_return;
        const LoadState before = list().state;
        state_.mutate([&](State& s) { (s.*list_).state = LoadState::loading(); });
        auto outcome = co_await fetch(std::string());
        if (!outcome || outcome->stale) co_return;
        state_.mutate([&](State& s) {
            List& held = s.*list_;
            if (outcome->page) {
                held.items = std::move(outcome->page->items);
                held.cursor = std::move(outcome->page->nextCursor);
                held.state = LoadState::loaded();
                if (rules_.firstLoadedIn) rules_.firstLoadedIn(s);
            } else if (const auto text = word(rules_.firstFailed, outcome->failure)) {
                held.state = LoadState::failed(*text);
            } else {
                held.state = rules_.quietKeepsState ? before : LoadState::idle();
            }
        });
    }

    // The next page, appended; nothing unless `canLoadMore`.
    QCoro::Task<void> loadMore() {
        if (!list().canLoadMore()) co_return;
        const std::string cursor = list().cursor;
        state_.mutate([&](State& s) { (s.*list_).loadingMore = true; });
        auto outcome = co_await fetch(cursor);
        if (!outcome) co_return;
        state_.mutate([&](State& s) {
            List& held = s.*list_;
            held.loadingMore = false;
            if (outcome->stale) return;
            if (outcome->page) {
                held.append(std::move(outcome->page->items), std::move(outcome->page->nextCursor));
            } else if (const auto text = word(rules_.moreFailed, outcome->failure)) {
                if (rules_.moreFailedIn) rules_.moreFailedIn(s, *text);
            }
        });
    }

private:
    struct Outcome {
        std::optional<Page> page;
        std::exception_ptr failure;
        // The generation moved on meanwhile: the result belongs to no one.
        bool stale = false;
    };

    const List& list() const { return state_.get().*list_; }

    static std::optional<QString> word(const Word& rule, const std::exception_ptr& failure) {
        return rule ? rule(failure) : std::nullopt;
    }

    // None when the loader went meanwhile.
    QCoro::Task<std::optional<Outcome>> fetch(std::string cursor) {
        const auto alive = lifetime_.watch();
        const Generation::Value generation = generation_.current();
        const Fetch fetch = rules_.fetch;
        Outcome outcome;
        try {
            outcome.page = co_await fetch(std::move(cursor));
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        if (!alive) co_return std::nullopt;
        outcome.stale = !generation_.isCurrent(generation);
        co_return outcome;
    }

    AnnouncedState<State>& state_;
    List State::*list_;
    const Generation& generation_;
    Rules rules_;
    // Last member: ends first.
    LifetimeGuard lifetime_;
};

}  // namespace qiv
