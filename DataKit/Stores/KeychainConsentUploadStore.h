#pragma once

#include "CoreKit/SecureStore.h"
#include "DomainKit/Consent/ConsentUploadStore.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace qiv {

// The consent upload queue's state as one secure-store item
// {"backfilled": [...], "pending": [...], "v": 1}. Reading is lenient per
// entry: what cannot be understood is dropped.
class KeychainConsentUploadStore final : public ConsentUploadStore {
public:
    static constexpr const char* storageKey = "consent.upload.v1";

    // The secure store must outlive it.
    explicit KeychainConsentUploadStore(SecureStore& secureStore) : secureStore_(secureStore) {}

    QCoro::Task<ConsentUploadState> read() override;
    // A state that cannot be encoded or stored is logged and the stored item
    // stays as it was.
    QCoro::Task<void> write(ConsentUploadState state) override;

    // Throws JSONEncodingError when the state cannot be written as JSON.
    static std::string encode(const ConsentUploadState& state);
    // None only when the text is not a JSON object.
    static std::optional<ConsentUploadState> decode(std::string_view text);
    static std::optional<PendingConsent> decodePending(const nlohmann::json& value);

private:
    SecureStore& secureStore_;
};

}  // namespace qiv
