#include "BrowserFeature/Stores/BrowserDownloadFileFormat.h"

#include "BrowserFeature/Stores/BrowserFileDate.h"
#include "BrowserFeature/Stores/BrowserFileURL.h"
#include "CoreKit/JSONCoding.h"

#include <array>
#include <utility>

namespace qiv {

namespace {

using json = nlohmann::json;
using State = BrowserDownloadItem::State;

constexpr std::array<std::pair<State::Kind, const char*>, 5> stateWords{{
    {State::Kind::Downloading, "downloading"},
    {State::Kind::Paused, "paused"},
    {State::Kind::Failed, "failed"},
    {State::Kind::Cancelled, "cancelled"},
    {State::Kind::Completed, "completed"},
}};

json stateToJSON(const State& state) {
    for (const auto& [kind, word] : stateWords) {
        if (kind != state.kind()) continue;
        json payload = json::object();
        if (kind == State::Kind::Failed) payload["reason"] = state.reason();
        return json{{word, payload}};
    }
    return json::object();
}

State stateFromJSON(const json& value) {
    const JSONObjectReader reader(value, false);
    std::optional<std::pair<State::Kind, const char*>> found;
    int members = 0;
    for (const auto& entry : stateWords) {
        if (reader.raw(entry.second) == nullptr) continue;
        ++members;
        found = entry;
    }
    if (members != 1) {
        throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted, "Invalid number of keys found, expected one.");
    }
    const JSONObjectReader payload(*reader.raw(found->second), false);
    switch (found->first) {
        case State::Kind::Downloading:
            return State::downloading();
        case State::Kind::Paused:
            return State::paused();
        case State::Kind::Failed:
            return State::failed(payload.required<std::string>("reason"));
        case State::Kind::Cancelled:
            return State::cancelled();
        case State::Kind::Completed:
            return State::completed();
    }
    return State::downloading();
}

json identityToJSON(const BrowserFileIdentity& identity) {
    json object = {{"volume", identity.volume}, {"inode", identity.inode}};
    if (identity.createdNanoseconds) object["createdNanoseconds"] = *identity.createdNanoseconds;
    if (identity.marker) object["marker"] = *identity.marker;
    return object;
}

BrowserFileIdentity identityFromJSON(const json& value) {
    const JSONObjectReader r(value, false);
    BrowserFileIdentity identity;
    if (const json* volume = r.raw("volume"); volume != nullptr && volume->is_string()) {
        identity.volume = volume->get<std::string>();
    } else {
        // The older form: the device number.
        identity.volume = "dev:" + std::to_string(r.required<std::int64_t>("volume"));
    }
    identity.inode = r.required<std::int64_t>("inode");
    identity.createdNanoseconds = r.optional<std::int64_t>("createdNanoseconds");
    identity.marker = r.optional<std::string>("marker");
    return identity;
}

json itemToJSON(const BrowserDownloadItem& item) {
    json object = {{"id", item.id()},
                   {"fileName", item.fileName},
                   {"fileURL", BrowserFileURL::text(item.fileURL)},
                   {"host", item.host},
                   {"totalBytes", item.totalBytes},
                   {"receivedBytes", item.receivedBytes},
                   {"state", stateToJSON(item.state)},
                   {"canResume", item.canResume},
                   {"createdAt", BrowserFileDate::format(item.createdAt)},
                   {"isIncognito", item.isIncognito}};
    if (item.sourceURL) object["sourceURL"] = BrowserFileURL::text(*item.sourceURL);
    if (item.mimeType) object["mimeType"] = *item.mimeType;
    if (item.publicResourceKind) object["publicResourceKind"] = *item.publicResourceKind;
    if (item.finishedAt) object["finishedAt"] = BrowserFileDate::format(*item.finishedAt);
    if (item.partialFile) object["partialFile"] = identityToJSON(*item.partialFile);
    return object;
}

template <class T, class Read>
T member(const JSONObjectReader& reader, std::string_view key, Read read) {
    const json value = reader.required<json>(key);
    try {
        return read(value);
    } catch (JSONDecodingError& error) {
        error.prependKey(key);
        throw;
    }
}

BrowserDownloadItem itemFromJSON(const json& value) {
    const JSONObjectReader r(value, false);
    BrowserDownloadItem item(
        r.required<std::string>("id"), r.required<std::string>("fileName"), BrowserFileURL::required(r, "fileURL"),
        BrowserFileURL::optional(r, "sourceURL"), r.required<std::string>("host"), r.optional<std::string>("mimeType"),
        r.required<std::int64_t>("totalBytes"), r.required<std::int64_t>("receivedBytes"),
        member<State>(r, "state", stateFromJSON), r.required<bool>("canResume"),
        BrowserFileDate::required(r, "createdAt"), BrowserFileDate::optional(r, "finishedAt"),
        r.required<bool>("isIncognito"), r.optional<std::string>("publicResourceKind"));
    if (r.has("partialFile")) item.partialFile = member<BrowserFileIdentity>(r, "partialFile", identityFromJSON);
    return item;
}

}  // namespace

std::string BrowserDownloadFileFormat::encode(const BrowserDownloadSnapshot& snapshot) {
    json items = json::array();
    for (const auto& item : snapshot.items) items.push_back(itemToJSON(item));
    json document = {{"version", snapshot.version}, {"items", std::move(items)}};
    if (snapshot.directoryPath) document["directoryPath"] = *snapshot.directoryPath;
    return JSONCoding::encodeValue(document);
}

BrowserDownloadSnapshot BrowserDownloadFileFormat::decode(std::string_view bytes) {
    const json document = JSONCoding::parse(bytes);
    const JSONObjectReader top(document, false);
    BrowserDownloadSnapshot snapshot;
    snapshot.version = top.required<std::int64_t>("version");
    const auto items = top.required<std::vector<json>>("items");
    for (std::size_t i = 0; i < items.size(); ++i) {
        try {
            snapshot.items.push_back(itemFromJSON(items[i]));
        } catch (JSONDecodingError& error) {
            error.prependIndex(i);
            error.prependKey("items");
            throw;
        }
    }
    snapshot.directoryPath = top.optional<std::string>("directoryPath");
    return snapshot;
}

}  // namespace qiv
