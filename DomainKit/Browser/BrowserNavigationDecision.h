#pragma once

#include <QtCore/QUrl>

namespace qiv {

// What a page does with a navigation: load it, refuse it, or ask the user and
// hand the address to another application.
class BrowserNavigationDecision {
public:
    enum class Kind {
        ConfirmExternal,
        Allow,
        Block,
    };

    static BrowserNavigationDecision confirmExternal(QUrl url) {
        return BrowserNavigationDecision(Kind::ConfirmExternal, std::move(url));
    }
    static BrowserNavigationDecision allow() { return BrowserNavigationDecision(Kind::Allow, {}); }
    static BrowserNavigationDecision block() { return BrowserNavigationDecision(Kind::Block, {}); }

    Kind kind() const noexcept { return kind_; }
    // confirmExternal only.
    const QUrl& url() const noexcept { return url_; }

    bool operator==(const BrowserNavigationDecision&) const = default;

private:
    BrowserNavigationDecision(Kind kind, QUrl url) : kind_(kind), url_(std::move(url)) {}

    Kind kind_;
    QUrl url_;
};

}  // namespace qiv
