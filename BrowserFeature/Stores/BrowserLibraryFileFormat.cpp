#include "BrowserFeature/Stores/BrowserLibraryFileFormat.h"

#include "BrowserFeature/Stores/BrowserFileDate.h"
#include "BrowserFeature/Stores/BrowserFileURL.h"
#include "CoreKit/JSONCoding.h"

namespace qiv {

namespace {

using json = nlohmann::json;

// Each element read by `read`; an index is added to the path of a failure.
template <class T, class Read>
std::vector<T> readList(const JSONObjectReader& reader, std::string_view key, bool optional, Read read) {
    std::vector<T> result;
    const json* value = reader.raw(key);
    if (optional && (value == nullptr || value->is_null())) return result;
    const auto elements = reader.required<std::vector<json>>(key);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        try {
            result.push_back(read(elements[i]));
        } catch (JSONDecodingError& error) {
            error.prependIndex(i);
            error.prependKey(key);
            throw;
        }
    }
    return result;
}

}  // namespace

std::string BrowserLibraryFileFormat::encode(const BrowserLibrarySnapshot& snapshot) {
    json history = json::array();
    for (const auto& e : snapshot.history) {
        history.push_back({{"url", BrowserFileURL::text(e.url)},
                           {"title", e.title},
                           {"visitedAt", BrowserFileDate::format(e.visitedAt)}});
    }
    json bookmarks = json::array();
    for (const auto& e : snapshot.bookmarks) {
        bookmarks.push_back({{"url", BrowserFileURL::text(e.url)},
                             {"title", e.title},
                             {"createdAt", BrowserFileDate::format(e.createdAt)}});
    }
    json searches = json::array();
    for (const auto& e : snapshot.recentSearches) {
        searches.push_back({{"query", e.query}, {"lastAt", BrowserFileDate::format(e.lastAt)}, {"count", e.count}});
    }
    json shortcuts = json::array();
    for (const auto& e : snapshot.userShortcuts) {
        shortcuts.push_back({{"title", e.title}, {"url", BrowserFileURL::text(e.url)}});
    }
    json removed = json::array();
    for (const auto& url : snapshot.removedDefaultShortcuts) removed.push_back(BrowserFileURL::text(url));
    const json document = {{"version", snapshot.version},       {"history", history},
                           {"bookmarks", bookmarks},            {"recentSearches", searches},
                           {"userShortcuts", shortcuts},        {"removedDefaultShortcuts", removed}};
    return JSONCoding::encodeValue(document);
}

BrowserLibrarySnapshot BrowserLibraryFileFormat::decode(std::string_view bytes) {
    const json document = JSONCoding::parse(bytes);
    const JSONObjectReader top(document, false);
    BrowserLibrarySnapshot snapshot;
    snapshot.version = top.required<std::int64_t>("version");
    snapshot.history = readList<BrowserHistoryEntry>(top, "history", false, [](const json& v) {
        const JSONObjectReader r(v, false);
        return BrowserHistoryEntry{BrowserFileURL::required(r, "url"), r.required<std::string>("title"),
                                   BrowserFileDate::required(r, "visitedAt")};
    });
    snapshot.bookmarks = readList<BrowserBookmark>(top, "bookmarks", false, [](const json& v) {
        const JSONObjectReader r(v, false);
        return BrowserBookmark{BrowserFileURL::required(r, "url"), r.required<std::string>("title"),
                               BrowserFileDate::required(r, "createdAt")};
    });
    snapshot.recentSearches = readList<BrowserRecentSearch>(top, "recentSearches", false, [](const json& v) {
        const JSONObjectReader r(v, false);
        return BrowserRecentSearch{r.required<std::string>("query"), BrowserFileDate::required(r, "lastAt"),
                                   r.required<std::int64_t>("count")};
    });
    snapshot.userShortcuts = readList<BrowserShortcut>(top, "userShortcuts", true, [](const json& v) {
        const JSONObjectReader r(v, false);
        return BrowserShortcut{r.required<std::string>("title"), BrowserFileURL::required(r, "url")};
    });
    snapshot.removedDefaultShortcuts =
        readList<QUrl>(top, "removedDefaultShortcuts", true, [](const json& v) { return BrowserFileURL::fromJSON(v); });
    return snapshot;
}

}  // namespace qiv
