#pragma once

#include "DomainKit/Consent/DataSharingConsent.h"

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

// The data-sharing consent a request of this kind needs before it is sent.
constexpr DataSharingConsent consent(BrowserAssistKind kind) {
    switch (kind) {
        case BrowserAssistKind::Translate: return DataSharingConsent::Translation;
        case BrowserAssistKind::Vision: return DataSharingConsent::Vision;
        case BrowserAssistKind::Support: return DataSharingConsent::AI;
        case BrowserAssistKind::Transcribe: return DataSharingConsent::Voice;
    }
    return DataSharingConsent::AI;
}

}  // namespace qiv
