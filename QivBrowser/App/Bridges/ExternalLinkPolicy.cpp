#include "QivBrowser/App/Bridges/ExternalLinkPolicy.h"

#include "SettingsFeature/Support/SupportCenterModel.h"

#include <QtGui/QDesktopServices>

namespace qiv {

ExternalLinkPolicy::ExternalLinkPolicy(OpenURL open) : open_(std::move(open)) {
    if (!open_) open_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool ExternalLinkPolicy::allows(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("mailto") || url.hasFragment() || !url.authority().isEmpty()) return false;
    if (url.hasQuery()) {
        // A body alone: an encoded "&" stays inside it, a literal one would start another field.
        const QString query = url.query(QUrl::FullyEncoded);
        return url.path(QUrl::FullyEncoded).isEmpty() && query.startsWith(QLatin1String("body=")) &&
               !query.contains(QLatin1Char('&'));
    }
    // Decoded, so an encoded "?", "%" or line break counts as itself.
    return SupportCenterModel::isPlainEmailAddress(url.path(QUrl::FullyDecoded));
}

bool ExternalLinkPolicy::open(const QUrl& url) const {
    return allows(url) && open_(url);
}

}  // namespace qiv
