#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Browser/BrowserAssistKind.h"
#include "DomainKit/Browser/BrowserAssistTarget.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// One request to the assist service. The kind decides which of the other
// fields are sent; the rest are ignored. The factories build the valid
// combinations and refuse bad input with DomainError::validation (a fixed
// message, no reason) before anything is sent.
struct BrowserAssistRequest {
    // Unicode scalar values of a text.
    static constexpr std::size_t maxTextCodePoints = 6000;
    static constexpr std::size_t maxImageBytes = 6'291'456;

    // The text is sent trimmed: 1 to 6000 code points.
    static BrowserAssistRequest translate(std::string_view text, BrowserAssistTarget target);
    static BrowserAssistRequest support(std::string_view text);
    // 1 byte to 6 MiB.
    static BrowserAssistRequest vision(Bytes image);
    // At least 1 byte.
    static BrowserAssistRequest transcribe(Bytes audio);

    // The message for a text over the limit; nothing for one within it.
    static std::optional<std::string> textLengthProblem(std::string_view text);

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
