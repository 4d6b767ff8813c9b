#include "BrowserFeature/WebEngine/BrowserResourceRequest.h"

#include <QtCore/QStringList>
#include <QtCore/QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace qiv::BrowserResourceRequest {

namespace {

constexpr qsizetype maxRequestCharacters = 32768;
constexpr qsizetype maxAddressCharacters = 8192;
const QString prefix = QStringLiteral("qiv-resource://download?");
constexpr std::array<const char*, 4> kinds{"image", "video", "audio", "file"};

// Characters as the user sees them: a letter with its combining marks is one.
qsizetype perceivedLength(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

// Form encoding: '+' is a space, then percent escapes.
QString formDecoded(QString part) {
    part.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(part.toUtf8());
}

std::optional<QString> firstValue(const std::vector<std::pair<QString, QString>>& items, const char* name) {
    for (const auto& [key, value] : items)
        if (key == QLatin1String(name)) return value;
    return std::nullopt;
}

bool isPlaylist(const QUrl& url) {
    const QString path = url.path();
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return false;
    const QString extension = last.mid(dot + 1).toLower();
    return extension == QLatin1String("m3u8") || extension == QLatin1String("mpd");
}

std::optional<QUrl> downloadAddress(const QString& value) {
    if (perceivedLength(value) > maxAddressCharacters) return std::nullopt;
    for (const QChar c : value)
        if (c.unicode() < 0x21 || c.unicode() == 0x7f) return std::nullopt;
    // The scheme as written: a parser would fold its case.
    const QString scheme = value.left(value.indexOf(QLatin1Char(':')));
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty()) return std::nullopt;
    // "http://@host/" has an empty but present user part.
    if (value.section(QLatin1Char('/'), 2, 2).contains(QLatin1Char('@'))) return std::nullopt;
    if (isPlaylist(url)) return std::nullopt;
    return url;
}

}  // namespace

std::optional<Parsed> parse(const std::optional<QString>& text, const std::optional<QString>& nonce) {
    if (!text || !nonce) return std::nullopt;
    if (perceivedLength(*text) > maxRequestCharacters) return std::nullopt;
    // Scheme and host exactly as written, no credentials, no port, no path:
    // the query follows the host at once.
    if (!text->startsWith(prefix)) return std::nullopt;
    QString query = text->mid(prefix.size());
    if (const qsizetype hash = query.indexOf(QLatin1Char('#')); hash >= 0) query.truncate(hash);

    std::vector<std::pair<QString, QString>> items;
    for (const QString& part : query.split(QLatin1Char('&'))) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        items.emplace_back(formDecoded(equals < 0 ? part : part.left(equals)),
                           equals < 0 ? QString() : formDecoded(part.mid(equals + 1)));
    }
    if (items.size() != 3 || items[0].first == items[1].first || items[0].first == items[2].first ||
        items[1].first == items[2].first)
        return std::nullopt;

    const auto sentNonce = firstValue(items, "nonce");
    if (!sentNonce || *sentNonce != *nonce) return std::nullopt;
    const auto kind = firstValue(items, "kind");
    if (!kind || std::none_of(kinds.begin(), kinds.end(), [&](const char* k) { return *kind == QLatin1String(k); }))
        return std::nullopt;
    const auto value = firstValue(items, "url");
    if (!value) return std::nullopt;
    auto url = downloadAddress(*value);
    if (!url) return std::nullopt;
    return Parsed{std::move(*url), *kind};
}

}  // namespace qiv::BrowserResourceRequest
