#pragma once

#include "DomainKit/Browser/BrowserScope.h"

#include <exception>
#include <string>

namespace qiv {

// Why a change of the tab set was refused. The payload is all there is:
// callers write their own notices.
class BrowserTabsError : public std::exception {
public:
    enum class Kind {
        LimitExceeded,  // scope(), limit()
        TabNotFound,    // id()
        DuplicateID,    // id()
        Invalid,        // message(): one of the fixed rule texts
    };

    static BrowserTabsError limitExceeded(BrowserScope scope, int limit);
    static BrowserTabsError tabNotFound(std::string id);
    static BrowserTabsError duplicateID(std::string id);
    static BrowserTabsError invalid(std::string message);

    Kind kind() const noexcept { return kind_; }
    BrowserScope scope() const noexcept { return scope_; }
    int limit() const noexcept { return limit_; }
    const std::string& id() const noexcept { return text_; }
    const std::string& message() const noexcept { return text_; }

    const char* what() const noexcept override;

    bool operator==(const BrowserTabsError& other) const noexcept {
        return kind_ == other.kind_ && scope_ == other.scope_ && limit_ == other.limit_ && text_ == other.text_;
    }

private:
    BrowserTabsError(Kind kind, BrowserScope scope, int limit, std::string text)
        : kind_(kind), scope_(scope), limit_(limit), text_(std::move(text)) {}

    Kind kind_;
    BrowserScope scope_;
    int limit_;
    std::string text_;  // the id or the message
};

}  // namespace qiv
