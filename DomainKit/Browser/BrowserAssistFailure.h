#pragma once

#include "DomainKit/Browser/BrowserAssistKind.h"

#include <exception>
#include <string>

namespace qiv {

// The one table that turns any failure of an assist request into the text the
// user sees. A validation error's own message is never shown: its reason picks the text.
class BrowserAssistFailure {
public:
    BrowserAssistFailure() = delete;

    static std::string message(std::exception_ptr error, BrowserAssistKind kind);
};

}  // namespace qiv
