#include "TunnelSupport/Policy/KernelConfigPolicy.h"

#include "CoreKit/JSONCoding.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

namespace qiv::KernelConfigPolicy {
namespace {

using json = nlohmann::json;

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Where a value sits, as "$.outbounds[0].settings": one segment per level,
// written out only for a violation. A text per level would cost the square
// of the depth times the key length (hundreds of megabytes for a
// configuration within the size limit).
class JSONPath {
public:
    void enterKey(std::string_view key) { segments_.push_back({key, 0, true}); }
    void enterIndex(std::size_t index) { segments_.push_back({{}, index, false}); }
    void leave() { segments_.pop_back(); }
    std::string text() const {
        std::string result = "$";
        for (const Segment& segment : segments_) {
            if (segment.isKey) {
                result += ".";
                result += segment.key;
            } else {
                result += "[" + std::to_string(segment.index) + "]";
            }
        }
        return result;
    }

private:
    struct Segment {
        std::string_view key;
        std::size_t index;
        bool isKey;
    };
    std::vector<Segment> segments_;
};

// The parser keeps only the last of two equal keys; this notes the first such
// key with its object's path while parsing.
struct DuplicateFinder {
    struct Frame {
        bool object = false;
        std::set<std::string> keys;
        std::string key;
        std::size_t index = 0;
    };
    std::vector<Frame> frames;
    std::optional<Violation> found;

    // The path of the innermost open object or array.
    std::string pathOfTop() const {
        JSONPath path;
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            if (frames[i].object) {
                path.enterKey(frames[i].key);
            } else {
                path.enterIndex(frames[i].index);
            }
        }
        return path.text();
    }

    bool operator()(int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start: {
                if (frames.size() >= JSONCoding::maxDepth) throw Violation::notJSONObject();
                Frame frame;
                frame.object = event == json::parse_event_t::object_start;
                frames.push_back(std::move(frame));
                break;
            }
            case json::parse_event_t::key:
                if (!frames.empty()) {
                    Frame& top = frames.back();
                    top.key = parsed.get<std::string>();
                    if (!found && !top.keys.insert(top.key).second)
                        found = Violation::caseInsensitiveDuplicateKey(pathOfTop(), top.key);
                }
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!frames.empty()) frames.pop_back();
                if (!frames.empty() && !frames.back().object) ++frames.back().index;
                break;
            case json::parse_event_t::value:
                if (!frames.empty() && !frames.back().object) ++frames.back().index;
                break;
        }
        return true;
    }
};

void checkKeys(const json& value, JSONPath& path) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items())
            if (!isASCII(key)) throw Violation::nonASCIIKey(path.text());
        std::set<std::string> lower;
        for (const auto& [key, member] : value.items())  // ascending byte order
            if (!lower.insert(lowercased(key)).second) throw Violation::caseInsensitiveDuplicateKey(path.text(), key);
        for (const auto& [key, member] : value.items())
            if (contains(forbiddenKeys, lowercased(key))) throw Violation::disallowedKey(path.text(), key);
        for (const auto& [key, member] : value.items())
            if (lowercased(key) == "type" && member.is_string() && lowercased(member.get<std::string>()) == "xicmp")
                throw Violation::disallowedMask(path.text());
        for (const auto& [key, member] : value.get_ref<const json::object_t&>()) {
            path.enterKey(key);
            checkKeys(member, path);
            path.leave();
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            path.enterIndex(i);
            checkKeys(value[i], path);
            path.leave();
        }
    }
}

void checkTunInbound(const json& inbound) {
    if (!inbound.is_object()) throw Violation::disallowedInbound("未知");
    const auto protocol = inbound.find("protocol");
    if (protocol == inbound.end() || !protocol->is_string()) throw Violation::disallowedInbound("未知");
    if (protocol->get<std::string>() != "tun") throw Violation::disallowedInbound(protocol->get<std::string>());
    for (const auto& [key, member] : inbound.items())
        if (!contains(allowedTunInboundKeys, key)) throw Violation::disallowedTunInboundKey(key);
    if (const auto port = inbound.find("port"); port != inbound.end()) {
        if (!port->is_number() || port->get<double>() != 0) throw Violation::tunInboundPort();
    }
}

}  // namespace

Violation::Violation(Kind kind, std::int64_t first, std::int64_t second, std::string path, std::string key)
    : kind_(kind), first_(first), second_(second), path_(std::move(path)), key_(std::move(key)) {
    text_ = description();
}

Violation Violation::tooLarge(std::int64_t bytes, std::int64_t limit) {
    return Violation(Kind::TooLarge, bytes, limit);
}
Violation Violation::nonASCIIKey(std::string path) {
    return Violation(Kind::NonASCIIKey, 0, 0, std::move(path));
}
Violation Violation::caseInsensitiveDuplicateKey(std::string path, std::string key) {
    return Violation(Kind::CaseInsensitiveDuplicateKey, 0, 0, std::move(path), std::move(key));
}
Violation Violation::disallowedTopLevelKey(std::string key) {
    return Violation(Kind::DisallowedTopLevelKey, 0, 0, {}, std::move(key));
}
Violation Violation::multipleInbounds(std::int64_t count) {
    return Violation(Kind::MultipleInbounds, count);
}
Violation Violation::disallowedInbound(std::string protocol) {
    return Violation(Kind::DisallowedInbound, 0, 0, {}, std::move(protocol));
}
Violation Violation::disallowedTunInboundKey(std::string key) {
    return Violation(Kind::DisallowedTunInboundKey, 0, 0, {}, std::move(key));
}
Violation Violation::disallowedKey(std::string path, std::string key) {
    return Violation(Kind::DisallowedKey, 0, 0, std::move(path), std::move(key));
}
Violation Violation::disallowedMask(std::string path) {
    return Violation(Kind::DisallowedMask, 0, 0, std::move(path));
}

std::string Violation::description() const {
    switch (kind_) {
        case Kind::TooLarge:
            return "内核配置过大（" + std::to_string(first_) + " 字节，上限 " + std::to_string(second_) + "）";
        case Kind::NonASCIIKey: return "内核配置的键名含非 ASCII 字符（位置 " + path_ + "）";
        case Kind::CaseInsensitiveDuplicateKey:
            return "内核配置在 " + path_ + " 有忽略大小写后重复的键「" + key_ + "」";
        case Kind::DisallowedTopLevelKey: return "系统扩展不允许内核配置顶层的「" + key_ + "」";
        case Kind::MultipleInbounds: return "系统扩展只允许一个 tun 入站（实际 " + std::to_string(first_) + " 个）";
        case Kind::DisallowedInbound: return "系统扩展只允许 tun 入站，拒绝「" + key_ + "」入站";
        case Kind::DisallowedTunInboundKey: return "tun 入站不允许「" + key_ + "」";
        case Kind::DisallowedKey: return "系统扩展不允许内核配置中的「" + key_ + "」（位置 " + path_ + "）";
        case Kind::DisallowedMask: return "系统扩展不允许 xicmp（位置 " + path_ + "）";
        case Kind::NotJSONObject: return "内核配置不是 JSON 对象";
        case Kind::NoOutbounds: return "内核配置没有出站";
        case Kind::MissingTunInbound: return "内核配置没有 tun 入站";
        case Kind::TunInboundPort: return "tun 入站的 port 只能为 0";
    }
    return {};
}

std::string prepare(std::string_view text) {
    if (text.size() > maxBytes)
        throw Violation::tooLarge(static_cast<std::int64_t>(text.size()), static_cast<std::int64_t>(maxBytes));

    DuplicateFinder finder;
    json root;
    try {
        root = json::parse(text.begin(), text.end(), std::ref(finder));
    } catch (const Violation&) {
        throw;
    } catch (const std::exception&) {
        throw Violation::notJSONObject();
    }
    if (!root.is_object()) throw Violation::notJSONObject();
    if (finder.found) throw *finder.found;

    JSONPath path;
    checkKeys(root, path);
    for (const auto& [key, member] : root.items())
        if (!contains(allowedTopLevelKeys, key)) throw Violation::disallowedTopLevelKey(key);

    const auto outbounds = root.find("outbounds");
    if (outbounds == root.end() || !outbounds->is_array() || outbounds->empty()) throw Violation::noOutbounds();

    const auto inbounds = root.find("inbounds");
    const std::size_t inboundCount = inbounds != root.end() && inbounds->is_array() ? inbounds->size() : 0;
    if (inboundCount == 0) throw Violation::missingTunInbound();
    if (inboundCount > 1) throw Violation::multipleInbounds(static_cast<std::int64_t>(inboundCount));
    checkTunInbound(inbounds->front());

    root["log"] = json::parse(enforcedLog);
    try {
        return JSONCoding::encodeValue(root);
    } catch (const std::exception&) {
        throw Violation::notJSONObject();
    }
}

std::string prepareForKernel(std::string_view text, const std::function<void(const std::string&)>& validateInKernel) {
    std::string prepared = prepare(text);
    validateInKernel(prepared);
    return prepared;
}

}  // namespace qiv::KernelConfigPolicy
