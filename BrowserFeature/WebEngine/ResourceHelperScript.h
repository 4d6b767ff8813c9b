#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace qiv {

// The resource helper a page runs in each finished top-level web document, in
// the application's script world: it lists the media, large images and files
// the document declares, offers them in its own small dialog, and sends a
// download request over the page's web channel. Its nonce lives only in that
// world; the document's own scripts can neither read it nor reach the channel.
namespace ResourceHelperScript {

// The whole text to run: the channel's client, then the helper called with
// {"documentURL", "nonce", "dark"}.
QString make(const QUrl& documentURL, const QString& nonce, bool dark);

// The address the helper compares with the document's own: no fragment.
QString documentAddress(const QUrl& url);

// Removes the helper from the document, when there is one.
QString disposeScript();

}  // namespace ResourceHelperScript

}  // namespace qiv
