#include "DevBackend/HostileSeed.h"

#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace qiv::devbackend::hostile {

namespace {

std::string utf8(char32_t codePoint) {
    return QString::fromUcs4(&codePoint, 1).toStdString();
}

// Colour emoji each unlike its neighbour: a varied run costs a glyph look-up each.
std::string variedEmoji(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += utf8(U'\U0001F300' + char32_t(i % 0x350));
    return text;
}

// A digit, VS16 and the keycap: drawn from the colour font as one glyph.
std::string keycaps(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += std::to_string(i % 10) + utf8(U'\uFE0F') + utf8(U'\u20E3');
    return text;
}

// Chains of ten joined emoji, a space apart: up to ten glyphs each.
std::string chains(std::size_t count) {
    std::string chain;
    for (int i = 0; i < 10; ++i) chain += (i ? utf8(U'\u200D') : std::string()) + utf8(U'\U0001F468' + char32_t(i % 4));
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i ? " " : "") + chain;
    return text;
}

// A device's name of a dozen colour emoji, unlike its neighbours': a page of
// them draws hundreds of different glyphs.
std::string emojiName(std::size_t i) {
    std::string text;
    for (std::size_t k = 0; k < 12; ++k) text += utf8(U'\U0001F300' + char32_t((i * 5 + k * 71) % 0x350));
    return text;
}

std::string numbered(std::size_t i) {
    std::string digits = std::to_string(i);
    return std::string(5 - std::min<std::size_t>(5, digits.size()), '0') + digits;
}

// The hostile names in turn, then plain ones.
std::string name(std::size_t i, const std::string& plain) {
    switch (i) {
        case 1: return keycaps(60);
        case 2: return chains(20);
        case 3: return "坏记录 " + loneSurrogate + " 其余照常";
        case 4: return variedEmoji(400);
        case 5: return "设备" + std::string(4998, 'W');
        default: return plain + " " + std::to_string(i);
    }
}

json item(const std::string& id, const std::string& title, const std::string& body, std::size_t sort) {
    json data{{"title", title}, {"body", body}, {"status", "published"}, {"sort", sort}};
    return {{"id", id}, {"version", 1}, {"updated_at", "2024-05-01T00:00:00.000Z"}, {"data", data}};
}

json message(const std::string& role, const std::string& text) {
    return {{"role", role}, {"text", text}, {"at", "2024-05-01T00:00:00.000Z"}};
}

json ticket(const std::string& id, const std::string& title, json messages) {
    return {{"id", id},
            {"version", 1},
            {"updated_at", "2024-05-02T00:00:00.000Z"},
            {"data", {{"title", title}, {"status", "pending"}, {"messages", std::move(messages)}}}};
}

// The emoji of the pictograph and emoticon blocks that join another into one
// character on either side of a zero-width joiner.
const std::vector<char32_t>& joiningEmoji() {
    static const std::vector<char32_t> codes = [] {
        std::vector<char32_t> found;
        const QString other = QString::fromUcs4(U"\U0001F300", 1);
        const auto one = [](const QString& text) {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
            return finder.toNextBoundary() == text.size();
        };
        for (char32_t code = U'\U0001F300'; code < U'\U0001F650'; ++code) {
            const QString emoji = QString::fromUcs4(&code, 1);
            if (one(emoji + QChar(0x200D) + other) && one(other + QChar(0x200D) + emoji)) found.push_back(code);
        }
        return found;
    }();
    return codes;
}

}  // namespace

std::string uniqueEmojiName(std::size_t i) {
    const std::vector<char32_t>& codes = joiningEmoji();
    std::string text;
    for (std::size_t k = 0; k < 12; ++k) {
        const std::size_t pair = i * 12 + k;
        text += utf8(codes[pair % codes.size()]) + utf8(U'\u200D') + utf8(codes[pair / codes.size() % codes.size()]);
    }
    return text;
}

void seedContent(DevBackend::State& state) {
    state.pageSize = std::int64_t(records);
    json& content = state.operations["content"];
    for (std::size_t i = 0; i < records; ++i) {
        const std::string n = numbered(i);
        content["faqs"].push_back(item("hf-" + n, name(i, "常见问题"), i == 4 ? keycaps(2000) : "答案 " + n, 100 + i));
        json campaign = item("hc-" + n, name(i, "活动"), i == 4 ? variedEmoji(6000) : "活动说明 " + n, 100 + i);
        campaign["data"]["starts_at"] = "2024-01-01T00:00:00.000Z";
        campaign["data"]["ends_at"] = "2099-12-31T00:00:00.000Z";
        campaign["data"]["reward_days"] = 7;
        content["campaigns"].push_back(std::move(campaign));
        json notice = item("hn-" + n, name(i, "公告"), "公告正文 " + n, 100 + i);
        notice["data"]["category"] = "system";
        content["notices"].push_back(std::move(notice));
    }
    // One country of thousands of servers, each in a city of its own.
    json& catalogue = state.catalogue;
    catalogue["countries"].push_back({{"country_code", "FR"},
                                      {"region", "europe"},
                                      {"node_count", records},
                                      {"country_name", "法国"},
                                      {"sort", 6},
                                      {"route_type", "outbound"},
                                      {"has_areas", false},
                                      {"min_latency_ms", 180},
                                      {"load_level", "normal"}});
    for (std::size_t i = 0; i < records; ++i) {
        const std::string n = numbered(i);
        catalogue["nodes"].push_back({{"node_id", "fr-" + n},
                                      {"name", "法国 " + n},
                                      {"country_code", "fr"},
                                      {"city", "city-" + n},
                                      {"city_name", name(i, "城市")},
                                      {"region", "europe"},
                                      {"route_type", "outbound"},
                                      {"area_code", nullptr},
                                      {"province_code", nullptr},
                                      {"province_name", nullptr},
                                      {"available", true},
                                      {"load_pct", int(i % 100)},
                                      {"latency_ms", 180 + int(i % 50)},
                                      {"load_level", "normal"},
                                      {"tags", json::array()},
                                      {"sort", 1000 + i}});
    }
}

void seedAccount(DevBackend::State& state, Account& account) {
    const Date now = state.clock.now();
    for (std::size_t i = 0; i < records; ++i) {
        Device device;
        device.id = "hostile-" + account.uid + "-" + numbered(i);
        device.uid = account.uid;
        device.model = i >= 1 && i <= 5                 ? name(i, "设备")
                       : state.options.uniqueEmojiNames ? uniqueEmojiName(i)
                                                        : emojiName(i);
        device.osVersion = "14.5";
        device.appVersion = "1.4.0";
        device.platform = i % 2 ? "windows" : "macos";
        device.createdAt = now - std::chrono::hours(i + 1);
        device.lastActiveAt = now - std::chrono::minutes(i + 1);
        state.devices.emplace(device.id, std::move(device));
    }
    // Room for the device signing in, and one more.
    account.deviceLimit = std::int64_t(records) + 2;
    json emoji = json::array();
    for (std::size_t i = 0; i < ticketMessages; ++i)
        emoji.push_back(message(i % 2 ? "support" : "user", std::to_string(i) + " " + variedEmoji(5990)));
    json keycapMessages = json::array();
    json chainMessages = json::array();
    for (int i = 0; i < 3; ++i) {
        keycapMessages.push_back(message("user", keycaps(1990)));
        chainMessages.push_back(message("user", chains(300)));
    }
    json& tickets = account.tickets;
    tickets.push_back(ticket("hostile-emoji", "300 条表情消息", std::move(emoji)));
    tickets.push_back(ticket("hostile-keycaps", "键帽", std::move(keycapMessages)));
    tickets.push_back(ticket("hostile-chains", "连接序列", std::move(chainMessages)));
    tickets.push_back(
        ticket("hostile-lone", "坏记录",
               json::array({message("user", "前 " + loneSurrogate + " 后"), message("support", "这一条照常显示")})));
    for (std::size_t i = 0; i < 500; ++i)
        tickets.push_back(ticket("hostile-t-" + numbered(i), "工单 " + numbered(i),
                                 json::array({message("user", "问题 " + numbered(i))})));
}

void writeLoneSurrogates(std::string& reply) {
    const std::string_view mark = loneSurrogateWritten;
    for (std::size_t at = reply.find(mark); at != std::string::npos; at = reply.find(mark, at))
        reply.replace(at, mark.size(), loneSurrogateEscape);
}

}  // namespace qiv::devbackend::hostile
