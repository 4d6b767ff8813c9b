#pragma once

namespace qiv {

// The kind of help the assist service gives.
enum class BrowserAssistKind {
    Translate,
    Vision,
    Support,
    Transcribe,
};

// Whether a request of this kind carries text: a translation and a support
// question do; a picture description and a transcription do not.
constexpr bool usesText(BrowserAssistKind kind) {
    return kind == BrowserAssistKind::Translate || kind == BrowserAssistKind::Support;
}

}  // namespace qiv
