#pragma once

#include <QtCore/QUrl>

#include <optional>
#include <string>
#include <vector>

namespace qiv {

// Recently closed tabs for reopening, newest last; the oldest fall off past
// `limit`. Keeps only the address, the title and the strip position.
class BrowserClosedTabStack {
public:
    struct Entry {
        QUrl url;
        std::string title;
        // 0-based position in the strip when it was closed.
        int index = 0;

        bool operator==(const Entry&) const = default;
    };

    static constexpr int defaultLimit = 20;

    // A limit below 1 counts as 1.
    explicit BrowserClosedTabStack(int limit = defaultLimit);

    int limit() const noexcept { return limit_; }
    const std::vector<Entry>& entries() const noexcept { return entries_; }
    bool isEmpty() const noexcept { return entries_.empty(); }

    void push(Entry entry);
    std::optional<Entry> pop();

    bool operator==(const BrowserClosedTabStack&) const = default;

private:
    int limit_;
    std::vector<Entry> entries_;
};

}  // namespace qiv
