#pragma once

#include <QtCore/QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// The update feed: what the approved feed host serves for the latest
// release, signed with the release key. Its form is ours:
//
//     <Base64 of the 64-byte Ed25519 signature>\n
//     {"build":57,"version":"1.4.0","download_page":"https://qiv.example/download"}
//
// The first line is the standard padded Base64 of the signature over every
// byte after that line's line feed (the document exactly as served). The
// document is a JSON object: "build" the release's build number (an integer
// of 1 to 999999999), "version" its version text (shown to nobody but the
// logs) and "download_page" the https page where the user downloads it.
// Other keys are ignored, so later feeds may add some.
//
// Nothing of the document is read before its signature has been verified
// with the build's key.
struct UpdateFeed {
    std::int64_t build = 0;
    std::string version;
    std::string downloadPage;

    bool operator==(const UpdateFeed&) const = default;

    // The feed of `body` when its signature verifies with `publicKey` (the
    // Base64 of a 32-byte Ed25519 key) and its document has the form above;
    // none otherwise.
    static std::optional<UpdateFeed> verified(const QByteArray& body, std::string_view publicKey);
    // Whether `signature` (64 bytes) is `publicKey`'s (32 bytes) Ed25519 signature of `message`.
    static bool signatureValid(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);
};

}  // namespace qiv
