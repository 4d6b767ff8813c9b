#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Browser/BrowserAssistKind.h"
#include "DomainKit/Browser/BrowserAssistTarget.h"

#include <optional>
#include <string>

namespace qiv {

// One request to the assist service. The kind decides which of the other
// fields are sent; the rest are ignored.
struct BrowserAssistRequest {
    BrowserAssistKind kind = BrowserAssistKind::Translate;
    // The text to translate or the support question.
    std::optional<std::string> text;
    // The language of a translation; none lets the service choose.
    std::optional<BrowserAssistTarget> target;
    // The picture to describe.
    std::optional<Bytes> image;
    // The recording to transcribe.
    std::optional<Bytes> audio;

    bool operator==(const BrowserAssistRequest&) const = default;
};

}  // namespace qiv
