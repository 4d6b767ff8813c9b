#include "BrowserFeature/Stores/BrowserSessionCodec.h"

#include "BrowserFeature/Stores/BrowserFileDate.h"
#include "CoreKit/JSONCoding.h"
#include "CoreKit/Unicode.h"
#include "DomainKit/Browser/BrowserTabsError.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include <set>
#include <vector>

namespace qiv {

namespace {

struct StoredTab {
    std::string id;
    std::string kind;
    std::optional<std::string> url;
    std::string title;
    Date lastAccessAt;
};

struct Payload {
    std::int64_t version = 0;
    std::optional<std::string> activeTabID;
    std::vector<StoredTab> tabs;
};

// All or nothing: a fault anywhere throws JSONDecodingError.
Payload readPayload(std::string_view bytes) {
    const nlohmann::json document = JSONCoding::parse(bytes);
    const JSONObjectReader top(document, false);
    Payload payload;
    payload.version = top.required<std::int64_t>("version");
    payload.activeTabID = top.optional<std::string>("activeTabID");
    const auto tabs = top.required<std::vector<nlohmann::json>>("tabs");
    for (const nlohmann::json& element : tabs) {
        const JSONObjectReader tab(element, false);
        payload.tabs.push_back({tab.required<std::string>("id"), tab.required<std::string>("kind"),
                                tab.optional<std::string>("url"), tab.required<std::string>("title"),
                                BrowserFileDate::required(tab, "lastAccessAt")});
    }
    return payload;
}

std::optional<BrowserTab> restoredTab(const StoredTab& stored) {
    const auto kind = fromWire<BrowserTabKind>(stored.kind);
    if (!kind) return std::nullopt;
    std::optional<QUrl> url;
    if (stored.url) {
        auto checked = ValidateRemoteURLUseCase{}(*stored.url, RemoteURLPurpose::Navigate);
        if (!checked.url) return std::nullopt;
        url = std::move(checked.url);
    }
    if (*kind == BrowserTabKind::NewTab) {
        url.reset();
    } else if (!url) {
        return std::nullopt;
    }
    try {
        return BrowserTab(stored.id, BrowserScope::Normal, *kind, std::move(url),
                          unicode::graphemePrefix(stored.title, BrowserSessionCodec::maxTitleLength), false, 0,
                          stored.lastAccessAt);
    } catch (const BrowserTabsError&) {
        return std::nullopt;
    }
}

}  // namespace

std::string BrowserSessionCodec::encode(const BrowserTabGroup& group) {
    if (group.scope() == BrowserScope::Incognito) throw CodecError();
    nlohmann::json tabs = nlohmann::json::array();
    for (const BrowserTab& tab : group.tabs()) {
        nlohmann::json stored = {{"id", tab.id()},
                                 {"kind", std::string(toWire(tab.kind))},
                                 {"lastAccessAt", BrowserFileDate::format(tab.lastAccessAt)},
                                 {"title", tab.title}};
        if (tab.url) stored["url"] = tab.url->toString(QUrl::FullyEncoded).toStdString();
        tabs.push_back(std::move(stored));
    }
    nlohmann::json document = {{"tabs", std::move(tabs)}, {"version", currentVersion}};
    if (group.activeTabID()) document["activeTabID"] = *group.activeTabID();
    // nlohmann keeps object keys in ascending order, which is the file's order.
    return JSONCoding::encodeValue(document);
}

std::optional<BrowserTabGroup> BrowserSessionCodec::decode(std::string_view bytes, std::int64_t maxTabs) {
    Payload payload;
    try {
        payload = readPayload(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (payload.version != currentVersion) return std::nullopt;
    const std::size_t cap = maxTabs >= 1 ? static_cast<std::size_t>(maxTabs) : 1;
    std::vector<BrowserTab> accepted;
    std::set<std::string> seen;
    for (const StoredTab& stored : payload.tabs) {
        if (accepted.size() >= cap) continue;
        if (stored.id.empty()) continue;
        // Recorded before the checks: a later tab of the same id never stands in.
        if (!seen.insert(stored.id).second) continue;
        if (auto tab = restoredTab(stored)) accepted.push_back(std::move(*tab));
    }
    if (accepted.empty()) return std::nullopt;
    std::string active = accepted.back().id();
    if (payload.activeTabID) {
        for (const BrowserTab& tab : accepted) {
            if (tab.id() == *payload.activeTabID) active = tab.id();
        }
    }
    try {
        return BrowserTabGroup(BrowserScope::Normal, std::move(accepted), active);
    } catch (const BrowserTabsError&) {
        return std::nullopt;
    }
}

}  // namespace qiv
