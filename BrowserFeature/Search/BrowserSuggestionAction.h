#pragma once

#include <QtCore/QUrl>

#include <string>

namespace qiv {

// What choosing a suggestion does: open an address or search a query.
// Compared by kind and payload.
class BrowserSuggestionAction {
public:
    enum class Kind {
        Open,
        Search,
    };

    static BrowserSuggestionAction open(QUrl url) { return BrowserSuggestionAction(Kind::Open, std::move(url), {}); }
    static BrowserSuggestionAction search(std::string query) {
        return BrowserSuggestionAction(Kind::Search, {}, std::move(query));
    }

    Kind kind() const noexcept { return kind_; }
    // Open only.
    const QUrl& url() const noexcept { return url_; }
    // Search only.
    const std::string& query() const noexcept { return query_; }

    bool operator==(const BrowserSuggestionAction&) const = default;

private:
    BrowserSuggestionAction(Kind kind, QUrl url, std::string query)
        : kind_(kind), url_(std::move(url)), query_(std::move(query)) {}

    Kind kind_;
    QUrl url_;
    std::string query_;
};

}  // namespace qiv
