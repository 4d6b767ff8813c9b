#pragma once

#include "BrowserFeature/Search/BrowserSuggestionAction.h"

#include <string>
#include <variant>

namespace qiv {

// What Return in an address field hands to the browser session: the
// highlighted suggestion's action, or the field's trimmed text for the
// session to resolve into an address or a search.
class BrowserSubmission {
public:
    enum class Kind {
        Suggestion,
        Text,
    };

    static BrowserSubmission suggestion(BrowserSuggestionAction action) { return BrowserSubmission(std::move(action)); }
    static BrowserSubmission text(std::string text) { return BrowserSubmission(std::move(text)); }

    Kind kind() const noexcept { return payload_.index() == 0 ? Kind::Suggestion : Kind::Text; }
    // Suggestion only.
    const BrowserSuggestionAction& action() const { return std::get<BrowserSuggestionAction>(payload_); }
    // Text only.
    const std::string& text() const { return std::get<std::string>(payload_); }

    bool operator==(const BrowserSubmission&) const = default;

private:
    explicit BrowserSubmission(std::variant<BrowserSuggestionAction, std::string> payload)
        : payload_(std::move(payload)) {}

    std::variant<BrowserSuggestionAction, std::string> payload_;
};

}  // namespace qiv
