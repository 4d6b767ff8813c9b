#pragma once

#include <exception>

namespace qiv {

// Why a library change was refused. No text of its own: each caller shows its
// own (the limit in the payload is the constant limit, not the count).
class BrowserLibraryError : public std::exception {
public:
    enum class Kind { BookmarkLimitReached, ShortcutLimitReached, InvalidURL, DuplicateBookmark };

    static BrowserLibraryError bookmarkLimitReached(int limit) { return {Kind::BookmarkLimitReached, limit}; }
    static BrowserLibraryError shortcutLimitReached(int limit) { return {Kind::ShortcutLimitReached, limit}; }
    static BrowserLibraryError invalidURL() { return {Kind::InvalidURL, 0}; }
    static BrowserLibraryError duplicateBookmark() { return {Kind::DuplicateBookmark, 0}; }

    Kind kind() const noexcept { return kind_; }
    int limit() const noexcept { return limit_; }
    const char* what() const noexcept override;

    bool operator==(const BrowserLibraryError& other) const noexcept {
        return kind_ == other.kind_ && limit_ == other.limit_;
    }

private:
    BrowserLibraryError(Kind kind, int limit) : kind_(kind), limit_(limit) {}

    Kind kind_;
    int limit_;
};

}  // namespace qiv
