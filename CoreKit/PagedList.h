#pragma once

#include "CoreKit/LoadState.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qiv {

// A list a server hands out in pages behind a cursor: the items in, the
// cursor of the next page (empty on the last), the first page's load state
// and whether a further page is on its way. Items carry a std::string `id`.
template <class Item>
struct PagedList {
    std::vector<Item> items;
    std::string cursor;
    LoadState state;
    bool loadingMore = false;

    bool hasMore() const { return !cursor.empty(); }
    // Only after a first page, one further page at a time.
    bool canLoadMore() const { return hasMore() && !loadingMore && state.kind() == LoadState::Kind::Loaded; }

    // Forgets the list; a further page on its way keeps its flag until it ends.
    void restart() { *this = PagedList{.loadingMore = loadingMore}; }

    // A further page: only the items not already held are appended, in order.
    void append(std::vector<Item> page, std::string nextCursor) {
        std::set<std::string> known;
        for (const Item& item : items) known.insert(item.id);
        for (Item& item : page)
            if (known.insert(item.id).second) items.push_back(std::move(item));
        cursor = std::move(nextCursor);
    }

    bool operator==(const PagedList&) const = default;
};

}  // namespace qiv
