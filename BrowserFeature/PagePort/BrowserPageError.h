#pragma once

#include <QtCore/QUrl>

#include <optional>
#include <string>

namespace qiv {

// A page failure the user must see instead of the page. `reason` is the
// Chinese text of a failed load; the other kinds carry the address only.
class BrowserPageError {
public:
    enum class Kind {
        LoadFailed,
        Certificate,
        // The content process ended; set by the session itself.
        Crashed,
        // A restored page would have sent a form again and was stopped.
        FormNotResubmitted,
    };

    // `canRetry` false: loading again cannot help, the reason says what can.
    static BrowserPageError loadFailed(std::string reason, std::optional<QUrl> url, bool canRetry = true) {
        BrowserPageError error(Kind::LoadFailed, std::move(reason), std::move(url));
        error.canRetry_ = canRetry;
        return error;
    }
    static BrowserPageError certificate(std::optional<QUrl> url) { return {Kind::Certificate, {}, std::move(url)}; }
    static BrowserPageError crashed(std::optional<QUrl> url) { return {Kind::Crashed, {}, std::move(url)}; }
    static BrowserPageError formNotResubmitted(std::optional<QUrl> url) {
        return {Kind::FormNotResubmitted, {}, std::move(url)};
    }

    Kind kind() const noexcept { return kind_; }
    // LoadFailed only.
    const std::string& reason() const noexcept { return reason_; }
    // Whichever kind holds it.
    const std::optional<QUrl>& url() const noexcept { return url_; }
    // LoadFailed only.
    bool canRetry() const noexcept { return canRetry_; }

    bool operator==(const BrowserPageError&) const = default;

private:
    BrowserPageError(Kind kind, std::string reason, std::optional<QUrl> url)
        : kind_(kind), reason_(std::move(reason)), url_(std::move(url)) {}

    Kind kind_;
    std::string reason_;
    std::optional<QUrl> url_;
    bool canRetry_ = true;
};

}  // namespace qiv
