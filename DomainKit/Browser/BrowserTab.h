#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Browser/BrowserScope.h"
#include "DomainKit/Browser/BrowserTabKind.h"

#include <QtCore/QUrl>

#include <optional>
#include <string>

namespace qiv {

// One browser tab. The constructor and `updating` check the tab rules (a
// non-empty id, a scroll offset that is neither negative nor NaN, an address
// only of http or https) and throw BrowserTabsError::invalid. The id and the
// scope never change; the other fields may also be assigned directly, unchecked.
class BrowserTab {
public:
    // What `updating` changes; an absent member keeps the current value.
    struct Changes {
        std::optional<BrowserTabKind> kind;
        // Present and empty removes the address.
        std::optional<std::optional<QUrl>> url;
        std::optional<std::string> title;
        std::optional<double> scrollY;
        std::optional<Date> lastAccessAt;
    };

    BrowserTab(std::string id, BrowserScope scope, BrowserTabKind kind, std::optional<QUrl> url, std::string title,
               bool desktopMode, double scrollY, Date lastAccessAt);

    const std::string& id() const noexcept { return id_; }
    BrowserScope scope() const noexcept { return scope_; }

    BrowserTab updating(const Changes& changes) const;

    // The scheme, lower-cased, is "http" or "https".
    static bool isWebURL(const QUrl& url);

    bool operator==(const BrowserTab&) const = default;

private:
    std::string id_;
    BrowserScope scope_;

public:
    BrowserTabKind kind;
    std::optional<QUrl> url;
    std::string title;
    // The page is asked for as a desktop page.
    bool desktopMode = false;
    // Vertical scroll offset in points.
    double scrollY = 0;
    Date lastAccessAt;
};

}  // namespace qiv
