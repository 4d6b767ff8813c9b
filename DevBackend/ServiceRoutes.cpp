#include "CoreKit/Digest.h"
#include "CoreKit/JSONCoding.h"
#include "DevBackend/BackendState.h"

#include <algorithm>
#include <cctype>

// Configuration, health, channel, nodes and pinning, tunnel profiles, probe
// targets, exit IP, speed test, telemetry and the browser services.
namespace qiv::devbackend {

namespace {

using State = DevBackend::State;
using Auth = Route::Auth;
using Signing = Route::Signing;
using namespace std::chrono_literals;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string formatted(Date date) {
    return JSONCoding::formatDate(date);
}

json getConfig(State& state, Call& call) {
    const json& items = state.config.at("items");
    const std::int64_t interval = state.config.at("refresh_interval_sec").get<std::int64_t>();
    const std::string etag = Digest::sha256Hex(items.dump() + std::to_string(interval)).substr(0, 16);
    return {{"etag", etag}, {"items", items}, {"refresh_interval_sec", interval}, {"server_time", formatted(call.now)}};
}

json health(State&, Call& call) {
    return {{"status", "ok"}, {"server_time", formatted(call.now)}, {"version", "devbackend-1"}};
}

json getChannel(State&, Call& call) {
    if (call.account->channel.is_null()) return {{"channel_code", ""}, {"method", "none"}, {"bound_at", nullptr}};
    return call.account->channel;
}

json bindChannel(State&, Call& call) {
    const std::string code = requiredText(call.body, "channel_code");
    requiredText(call.body, "ticket", true);
    if (!call.account->channel.is_null()) return call.account->channel;
    call.account->channel = {{"channel_code", code}, {"method", "manual"}, {"bound_at", formatted(call.now)}};
    return call.account->channel;
}

const json* nodeById(const State& state, const std::string& id) {
    for (const json& node : state.catalogue.at("nodes")) {
        if (node.at("node_id") == id) return &node;
    }
    return nullptr;
}

json getNodeCatalog(State& state, Call& call) {
    json catalogue = state.catalogue;
    const json& pinned = call.account->pinned;
    catalogue["pinned"] = pinned;
    catalogue["pinned_node_id"] = pinned.is_null() ? json(nullptr) : pinned.value("node_id", json(nullptr));
    catalogue["stats"] = {{"country_count", catalogue.at("countries").size()},
                          {"node_count", catalogue.at("nodes").size()}};
    return catalogue;
}

json getNodeAreas(State& state, Call& call) {
    const std::string country = upper(queryValue(call.request, "country"));
    if (country.empty()) throw Refusal{1002, "country"};
    if (!state.areas.contains(country)) throw Refusal{3301, std::nullopt};
    return state.areas.at(country);
}

// The node a pin stands for: the node itself, or the first available node
// (by sort order) of the country or province.
const json* nodeForScope(const State& state, const json& pinned) {
    const std::string scope = pinned.at("scope");
    if (scope == "node") return nodeById(state, pinned.value("node_id", std::string()));
    const json* best = nullptr;
    for (const json& node : state.catalogue.at("nodes")) {
        if (!node.value("available", false)) continue;
        const bool inScope =
            scope == "country"
                ? upper(node.value("country_code", std::string())) == pinned.value("country_code", std::string())
                : node.value("province_code", json(nullptr)) == pinned.value("province_code", json(nullptr));
        if (inScope && (!best || node.value("sort", 0) < best->value("sort", 0))) best = &node;
    }
    return best;
}

json pinNode(State& state, Call& call) {
    const auto nodeId = optionalText(call.body, "node_id");
    const auto country = optionalText(call.body, "country_code");
    const auto province = optionalText(call.body, "province_code");
    std::string scope = optionalText(call.body, "scope").value_or(nodeId ? "node" : country ? "country" : "province");
    json pinned = {{"scope", scope}};
    if (scope == "node") {
        if (!nodeId) throw Refusal{1002, "node_id"};
        const json* node = nodeById(state, *nodeId);
        if (!node) throw Refusal{3301, std::nullopt};
        if (!node->value("available", false)) throw Refusal{3304, std::nullopt};
        pinned["node_id"] = *nodeId;
    } else if (scope == "country") {
        if (!country) throw Refusal{1002, "country_code"};
        pinned["country_code"] = upper(*country);
    } else if (scope == "province") {
        if (!province) throw Refusal{1002, "province_code"};
        pinned["province_code"] = *province;
    } else {
        throw Refusal{1002, "scope"};
    }
    const json* node = nodeForScope(state, pinned);
    if (!node) throw Refusal{3303, std::nullopt};
    call.account->pinned = pinned;
    return {{"pinned_node_id", scope == "node" ? json(*nodeId) : json(nullptr)}, {"node", *node}, {"pinned", pinned}};
}

json unpinNode(State&, Call& call) {
    if (call.account->pinned.is_null()) throw Refusal{3308, std::nullopt};
    call.account->pinned = nullptr;
    return json::object();
}

json getTunnelProfile(State& state, Call& call) {
    const std::string mode = requiredText(call.body, "mode");
    if (mode != "auto" && mode != "pinned") throw Refusal{1002, "mode"};
    std::vector<std::string> excluded;
    if (const auto it = call.body.find("exclude_node_ids"); it != call.body.end() && it->is_array()) {
        for (const json& id : *it) {
            if (id.is_string()) excluded.push_back(id.get<std::string>());
        }
    }
    const json* chosen = nullptr;
    std::string reason;
    if (mode == "pinned") {
        if (call.account->pinned.is_null()) throw Refusal{3308, std::nullopt};
        chosen = nodeForScope(state, call.account->pinned);
        if (!chosen || !chosen->value("available", false)) throw Refusal{3307, std::nullopt};
        reason = "pinned";
    } else {
        // The lowest latency the client measured, else the catalogue's order.
        std::map<std::string, std::int64_t> hints;
        if (const auto it = call.body.find("latency_hints"); it != call.body.end() && it->is_array()) {
            for (const json& hint : *it) {
                if (hint.is_object() && hint.contains("node_id") && hint.contains("rtt_ms")) {
                    hints[hint.value("node_id", std::string())] = hint.value("rtt_ms", std::int64_t{0});
                }
            }
        }
        for (const json& node : state.catalogue.at("nodes")) {
            const std::string id = node.at("node_id");
            if (!node.value("available", false) || node.value("route_type", std::string("outbound")) != "outbound" ||
                std::find(excluded.begin(), excluded.end(), id) != excluded.end()) {
                continue;
            }
            const auto rank = [&](const json& candidate) {
                const auto hint = hints.find(candidate.at("node_id").get<std::string>());
                return std::make_pair(hint == hints.end() ? INT64_MAX : hint->second, candidate.value("sort", 0));
            };
            if (!chosen || rank(node) < rank(*chosen)) chosen = &node;
        }
        if (!chosen) throw Refusal{3303, std::nullopt};
        reason = hints.empty() ? "default" : "latency_hint";
    }
    json profile = state.tunnelProfile;
    profile["node"] = *chosen;
    if (state.options.tunnelServerAddress) profile["outbound"]["address"] = *state.options.tunnelServerAddress;
    if (state.options.tunnelServerPort) profile["outbound"]["port"] = *state.options.tunnelServerPort;
    const auto probeOfNode = state.options.tunnelProbeByNode.find(chosen->at("node_id").get<std::string>());
    const BackendOptions::TunnelProbe* probe =
        probeOfNode != state.options.tunnelProbeByNode.end()
            ? &probeOfNode->second
            : (state.options.tunnelProbe ? &*state.options.tunnelProbe : nullptr);
    if (probe) {
        profile["probe"]["urls"] = probe->urls;
        profile["probe"]["timeout_ms"] = probe->timeoutMs;
    }
    if (state.options.exitIPFromBackend) profile["exit_ip_host"] = nullptr;
    profile["match"] = {{"mode", mode}, {"reason", reason}};
    const Date expires = call.now + std::chrono::hours(12);
    profile["issued_at"] = formatted(call.now);
    profile["expires_at"] = formatted(expires);
    if (profile.contains("failover")) {
        json& failover = profile["failover"];
        failover["uid"] = call.account->uid;
        failover["device_id"] = call.deviceId;
        failover["primary_node_id"] = chosen->at("node_id");
        failover["country_code"] = upper(chosen->value("country_code", std::string()));
        failover["expires_at"] = formatted(expires);
        for (json& candidate : failover["candidates"]) candidate["expires_at"] = formatted(expires);
    }
    return profile;
}

json getProbeTargets(State& state, Call& call) {
    json targets = state.probeTargets;
    targets["expires_at"] = formatted(call.now + std::chrono::hours(1));
    return targets;
}

json getExitIP(State& state, Call& call) {
    json exit = state.exitIP;
    exit["observed_at"] = formatted(call.now);
    return exit;
}

json getSpeedtestServers(State& state, Call& call) {
    json list = state.speedtest;
    const Date expires = call.now + std::chrono::minutes(30);
    const SpeedtestEcho::Issued issued =
        state.speedtestEcho->issue(static_cast<std::uint64_t>(unixMilliseconds(expires) / 1000));
    state.speedtestTokens[issued.token] = call.account->uid;
    const std::string node = queryValue(call.request, "node_id");
    for (json& server : list["servers"]) {
        const std::string base = call.baseURL + "/_speedtest/";
        server["download_url"] = base + "download";
        server["upload_url"] = base + "upload";
        server["ping_url"] = base + "ping";
        server["token"] = issued.token;
        server["udp_key"] = issued.udpKey;
        server["udp_echo"] = {{"host", "127.0.0.1"}, {"port", state.speedtestEcho->port()}};
    }
    if (!node.empty()) list["node_id"] = node;
    list["expires_at"] = formatted(expires);
    return list;
}

json postEvents(State& state, Call& call) {
    const auto events = call.body.find("events");
    if (events == call.body.end() || !events->is_array()) throw Refusal{1002, "events"};
    if (events->size() > state.options.maxEventBatch) throw Refusal{3501, std::nullopt};
    std::int64_t accepted = 0;
    std::int64_t rejected = 0;
    for (const json& event : *events) {
        const bool sound = event.is_object() && event.contains("event_id") && event.at("event_id").is_string() &&
                           event.contains("type") && event.at("type").is_string() && event.contains("ts") &&
                           event.at("ts").is_string() && JSONCoding::parseDate(event.at("ts").get<std::string>());
        if (!sound) {
            ++rejected;
            continue;
        }
        ++accepted;
        json kept = event;
        kept["uid"] = call.account->uid;
        kept["device_id"] = call.deviceId;
        state.events.push_back(kept);
    }
    return {{"accepted", accepted}, {"rejected", rejected}};
}

bool consented(const Call& call) {
    const auto it = call.body.find("consent");
    if (it == call.body.end() || !it->is_boolean()) throw Refusal{1002, "consent"};
    return it->get<bool>();
}

json browserSearch(State& state, Call& call) {
    const std::string query = requiredText(call.body, "query");
    if (!consented(call)) throw Refusal{1002, "consent"};
    const std::int64_t page = call.body.value("page", std::int64_t{1});
    if (page < 1) throw Refusal{1002, "page"};
    const bool ai = call.body.value("ai", false) && call.body.value("ai_consent", false);
    const json& search = state.browser.at("search");
    json set = search.at("default");
    for (const auto& [keyword, results] : search.items()) {
        if (keyword != "default" && query.find(keyword) != std::string::npos) set = results;
    }
    const json& all = set.at("items");
    const std::size_t size = 5;
    const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(page - 1) * size, all.size());
    json items = json::array();
    for (std::size_t i = from; i < std::min(from + size, all.size()); ++i) items.push_back(all.at(i));
    json result = {{"items", items},
                   {"suggestions", set.value("suggestions", json::array())},
                   {"has_more", from + size < all.size()},
                   {"ai_status", ai && !items.empty() ? "generated" : "skipped"}};
    if (ai && !items.empty()) {
        result["answer"] = {{"text", set.at("answer").get<std::string>()}, {"source_indexes", {1}}};
    }
    return result;
}

json browserSuggest(State& state, Call& call) {
    const std::string query = requiredText(call.body, "query");
    if (!consented(call)) throw Refusal{1002, "consent"};
    json suggestions = json::array();
    for (const json& word : state.browser.at("suggestions")) {
        const std::string text = word.get<std::string>();
        if (text.find(query) != std::string::npos && suggestions.size() < 8) suggestions.push_back(text);
    }
    if (suggestions.empty()) suggestions = {query + " 是什么", query + " 官网", query + " 教程"};
    return {{"suggestions", suggestions}};
}

json browserAssist(State& state, Call& call) {
    const std::string task = requiredText(call.body, "task");
    const json& replies = state.browser.at("assist");
    if (!replies.contains(task)) throw Refusal{1002, "task"};
    std::string text = replies.at(task).get<std::string>();
    if (task == "translate" || task == "support") {
        const std::string input = requiredText(call.body, "text");
        if (task == "translate") {
            const std::string target = requiredText(call.body, "target");
            text += "（" + target + "）" + input;
        }
    } else if (task == "vision") {
        requiredText(call.body, "image");
    } else if (task == "transcribe") {
        requiredText(call.body, "audio");
    }
    return {{"text", text}, {"model", "devbackend-assist"}};
}

}  // namespace

void addServiceRoutes(std::vector<Route>& routes) {
    routes.push_back({"getConfig", "GET", "/app/v1/config", false, Auth::Optional, Signing::WhenAuthenticated, false,
                      true, getConfig});
    routes.push_back({"health", "GET", "/app/v1/health", false, Auth::None, Signing::None, false, false, health});
    routes.push_back(
        {"getChannel", "GET", "/app/v1/channel", false, Auth::Required, Signing::Always, false, false, getChannel});
    routes.push_back({"bindChannel", "POST", "/app/v1/channel/bind", false, Auth::Required, Signing::Always, false,
                      false, bindChannel});
    routes.push_back({"getNodeAreas", "GET", "/app/v1/nodes/areas", false, Auth::Required, Signing::Always, false,
                      false, getNodeAreas});
    routes.push_back({"getNodeCatalog", "GET", "/app/v1/nodes", false, Auth::Required, Signing::Always, false, false,
                      getNodeCatalog});
    routes.push_back(
        {"pinNode", "PUT", "/app/v1/me/pinned-node", false, Auth::Required, Signing::Always, false, false, pinNode});
    routes.push_back({"unpinNode", "DELETE", "/app/v1/me/pinned-node", false, Auth::Required, Signing::Always, false,
                      false, unpinNode});
    routes.push_back({"getTunnelProfile", "POST", "/app/v1/tunnel/profile", false, Auth::Required, Signing::Always,
                      false, false, getTunnelProfile});
    routes.push_back({"getProbeTargets", "GET", "/app/v1/tunnel/probe-targets", false, Auth::Required, Signing::Always,
                      false, false, getProbeTargets});
    routes.push_back({"getExitIP", "GET", "/app/v1/tunnel/exit-ip", false, Auth::Required, Signing::Always, false,
                      false, getExitIP});
    routes.push_back({"getSpeedtestServers", "GET", "/app/v1/speedtest/servers", false, Auth::Required, Signing::Always,
                      false, false, getSpeedtestServers});
    routes.push_back(
        {"postEvents", "POST", "/app/v1/events", false, Auth::Required, Signing::Always, false, false, postEvents});
    routes.push_back({"browserSearch", "POST", "/app/v1/browser/search", false, Auth::Required, Signing::Always, false,
                      false, browserSearch});
    routes.push_back({"browserSuggest", "POST", "/app/v1/browser/suggest", false, Auth::Required, Signing::Always,
                      false, false, browserSuggest});
    routes.push_back({"browserAssist", "POST", "/app/v1/browser/assist", false, Auth::Required, Signing::Always, false,
                      false, browserAssist});
}

}  // namespace qiv::devbackend
