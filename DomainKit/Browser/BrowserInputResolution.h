#pragma once

#include <QtCore/QUrl>

#include <string>

namespace qiv {

// What address-bar text means: an address to open, a search for the trimmed
// text, or nothing at all.
class BrowserInputResolution {
public:
    enum class Kind {
        OpenURL,
        Search,
        Empty,
    };

    static BrowserInputResolution openURL(QUrl url) { return BrowserInputResolution(Kind::OpenURL, std::move(url), {}); }
    static BrowserInputResolution search(std::string text) {
        return BrowserInputResolution(Kind::Search, {}, std::move(text));
    }
    static BrowserInputResolution empty() { return BrowserInputResolution(Kind::Empty, {}, {}); }

    Kind kind() const noexcept { return kind_; }
    // openURL only.
    const QUrl& url() const noexcept { return url_; }
    // search only.
    const std::string& text() const noexcept { return text_; }

    bool operator==(const BrowserInputResolution&) const = default;

private:
    BrowserInputResolution(Kind kind, QUrl url, std::string text)
        : kind_(kind), url_(std::move(url)), text_(std::move(text)) {}

    Kind kind_;
    QUrl url_;
    std::string text_;
};

}  // namespace qiv
