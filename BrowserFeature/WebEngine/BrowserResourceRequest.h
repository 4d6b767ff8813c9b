#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace qiv {

// The text a page's resource helper sends to ask for a download:
// "qiv-resource://download?nonce=…&url=…&kind=…", form-encoded, exactly those
// three items in any order. Nothing in it is trusted: parse() answers the
// address to download only when the nonce is the document's, the kind is one
// of "image", "video", "audio" and "file", and the address is a plain http(s)
// address without credentials that is no streaming playlist.
namespace BrowserResourceRequest {

struct Parsed {
    QUrl url;
    QString kind;

    bool operator==(const Parsed&) const = default;
};

std::optional<Parsed> parse(const std::optional<QString>& text, const std::optional<QString>& nonce);

}  // namespace BrowserResourceRequest

}  // namespace qiv
