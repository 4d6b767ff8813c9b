#pragma once

#include <QtCore/QUrl>

#include <optional>

namespace qiv {

// How a navigation the user started ended without a commit: it failed (with
// the failed address when known) or it was abandoned for any other reason.
struct BrowserUserNavigationEnd {
    enum class Kind {
        Failed,
        Abandoned,
    };

    static BrowserUserNavigationEnd failed(std::optional<QUrl> url) { return {Kind::Failed, std::move(url)}; }
    static BrowserUserNavigationEnd abandoned() { return {Kind::Abandoned, std::nullopt}; }

    Kind kind = Kind::Abandoned;
    // Failed only.
    std::optional<QUrl> url;

    bool operator==(const BrowserUserNavigationEnd&) const = default;
};

}  // namespace qiv
