#include "DevBackend/DevBackend.h"

#include "CoreKit/Base64.h"
#include "CoreKit/Digest.h"
#include "CoreKit/Hex.h"
#include "CoreKit/JSONCoding.h"
#include "DevBackend/BackendState.h"
#include "DevBackend/HostileSeed.h"
#include "DevBackend/WireReply.h"

#include <QtCore/QByteArray>
#include <QtCore/QUrl>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qiv::devbackend {

namespace {

constexpr std::string_view apiPrefix = "/app/v1/";

json readFixture(const std::filesystem::path& folder, const char* name) {
    const auto path = folder / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read fixture " + path.string());
    std::stringstream text;
    text << in.rdbuf();
    try {
        return json::parse(text.str());
    } catch (const json::exception& error) {
        throw std::runtime_error("fixture " + path.string() + " is not JSON: " + error.what());
    }
}

std::string bearerToken(const ReceivedRequest& request) {
    const std::string value = request.header("Authorization").value_or("");
    if (value.rfind("Bearer ", 0) != 0) return {};
    return value.substr(7);
}

const std::vector<Route>& routeTable() {
    static const std::vector<Route> table = [] {
        std::vector<Route> routes;
        addAccountRoutes(routes);
        addServiceRoutes(routes);
        addContentRoutes(routes);
        return routes;
    }();
    return table;
}

bool matches(const Route& route, const ReceivedRequest& request) {
    if (route.prefix) return request.path.size() > route.path.size() && request.path.rfind(route.path, 0) == 0;
    return request.path == route.path;
}

std::string entityTag(const json& data) {
    return Digest::sha256Hex(data.dump()).substr(0, 16);
}

// "W/" and the quotes around an entity tag are not part of it.
std::string bareTag(std::string tag) {
    if (tag.rfind("W/", 0) == 0) tag.erase(0, 2);
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') tag = tag.substr(1, tag.size() - 2);
    return tag;
}

ServerReply plain(int status, std::string contentType, std::string body) {
    return ServerReply{status, {{"Content-Type", std::move(contentType)}}, std::move(body), {}, {}, {}};
}

// Bytes that could forge a log line or drive a terminal become \xNN: C0 and
// C1 controls, DEL, the backslash itself and anything that is not UTF-8.
std::string escapedForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](unsigned char byte) {
        static constexpr char digits[] = "0123456789abcdef";
        out += "\\x";
        out += digits[byte >> 4];
        out += digits[byte & 0xf];
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7f || byte == '\\') {
                escape(byte);
            } else {
                out += static_cast<char>(byte);
            }
            ++i;
            continue;
        }
        // The length of a well-formed sequence starting here, 0 when there is none.
        std::size_t length = byte >= 0xc2 && byte <= 0xdf   ? 2
                             : byte >= 0xe0 && byte <= 0xef ? 3
                             : byte >= 0xf0 && byte <= 0xf4 ? 4
                                                            : 0;
        if (length != 0 && i + length <= text.size()) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            const unsigned char low = byte == 0xe0 ? 0xa0 : byte == 0xf0 ? 0x90 : 0x80;
            const unsigned char high = byte == 0xed ? 0x9f : byte == 0xf4 ? 0x8f : 0xbf;
            bool wellFormed = second >= low && second <= high;
            for (std::size_t k = 2; wellFormed && k < length; ++k) {
                wellFormed = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
            }
            const bool c1Control = byte == 0xc2 && second < 0xa0;
            if (wellFormed && !c1Control) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        escape(byte);
        ++i;
    }
    return out;
}

// Whether arrays and objects nest deeper than `limit` anywhere in the text,
// read without parsing it: a parser's recursion (or the recursive copy and
// destruction of what it built) is what a deep body would exhaust.
bool nestsDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// What a gateway in front of the service answers when it fails.
ServerReply gatewayPage(int status) {
    return plain(status, "text/html; charset=utf-8",
                 "<html><head><title>502</title></head><body>网关错误</body></html>");
}

}  // namespace

// Helpers of the route files

std::string requiredText(const json& body, const char* key, bool allowEmpty) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string() || (!allowEmpty && it->get<std::string>().empty())) {
        throw Refusal{1002, std::string(key)};
    }
    return it->get<std::string>();
}

std::optional<std::string> optionalText(const json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw Refusal{1002, std::string(key)};
    return it->get<std::string>();
}

std::string pathParameter(const Call& call, const std::string& prefix) {
    const std::string raw = call.request.path.substr(prefix.size());
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(raw)).toStdString();
}

std::string queryValue(const ReceivedRequest& request, const std::string& name) {
    std::string_view query = request.query;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        const auto equals = item.find('=');
        if (item.substr(0, equals) == name) {
            const std::string value(equals == std::string_view::npos ? "" : item.substr(equals + 1));
            return QUrl::fromPercentEncoding(QByteArray::fromStdString(value)).toStdString();
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

std::string randomToken(const char* prefix) {
    return std::string(prefix) + Hex::random(24);
}

// State

void DevBackend::State::loadFixtures() {
    const auto& folder = options.fixtures;
    const json accountsFixture = readFixture(folder, "accounts.json");
    config = readFixture(folder, "config.json");
    catalogue = readFixture(folder, "nodes.json");
    areas = readFixture(folder, "areas.json");
    tunnelProfile = readFixture(folder, "tunnel_profile.json");
    probeTargets = readFixture(folder, "probe_targets.json");
    exitIP = readFixture(folder, "exit_ip.json");
    operations = readFixture(folder, "operations.json");
    invite = readFixture(folder, "invite.json");
    promotions = readFixture(folder, "promotions.json");
    browser = readFixture(folder, "browser.json");
    speedtest = readFixture(folder, "speedtest.json");
    try {
        pageSize = operations.value("page_size", std::int64_t{3});
        nextAccount = accountsFixture.value("next_uid", std::int64_t{1001});
        for (const json& seed : accountsFixture.at("accounts")) {
            Account account;
            account.uid = seed.at("uid").get<std::string>();
            account.displayId = seed.at("display_id").get<std::string>();
            if (seed.contains("email")) account.email = seed.at("email").get<std::string>();
            if (seed.contains("password")) {
                account.passwordHash = passwordHash(account.uid, seed.at("password").get<std::string>());
            }
            account.status = seed.value("status", std::string("active"));
            account.createdAt = JSONCoding::parseDate(seed.at("created_at").get<std::string>()).value();
            account.deviceLimit = seed.value("device_limit", std::int64_t{5});
            account.inviteCode = seed.at("invite_code").get<std::string>();
            account.tickets = seed.value("tickets", json::array());
            accounts.emplace(account.uid, std::move(account));
        }
        // Each promotion's image names its asset by the SHA-256 of the bytes.
        json byId = json::object();
        for (auto& [name, asset] : promotions.at("assets").items()) {
            const auto bytes = Base64::decode(asset.at("data").get<std::string>());
            if (!bytes) throw std::runtime_error("asset " + name + " is not Base64");
            const std::string id = Digest::sha256Hex(*bytes);
            asset["id"] = id;
            asset["size"] = bytes->size();
            byId[id] = asset;
            for (json& ad : promotions.at("ads")) {
                if (ad.at("image").at("asset") == name) ad["image"]["asset"] = id;
            }
        }
        assets = byId;
        promotions.erase("assets");
    } catch (const std::exception& error) {
        throw std::runtime_error("fixtures in " + folder.string() + " do not fit: " + error.what());
    }
    if (options.hostile) hostile::seedContent(*this);
}

std::string DevBackend::State::passwordHash(const std::string& uid, const std::string& password) const {
    return Digest::sha256Hex("qiv-devbackend:" + uid + ":" + password);
}

Account& DevBackend::State::createAccount(Date now) {
    Account account;
    account.uid = "u" + std::to_string(nextAccount++);
    account.displayId = std::to_string(80000000 + nextAccount * 7);
    account.createdAt = now;
    // Six letters or digits, the form an invitation link carries.
    account.inviteCode = Hex::random(3);
    std::transform(account.inviteCode.begin(), account.inviteCode.end(), account.inviteCode.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::string uid = account.uid;
    Account& added = accounts.emplace(uid, std::move(account)).first->second;
    if (options.hostile) hostile::seedAccount(*this, added);
    return added;
}

DevBackend::IssuedSession DevBackend::State::issueSession(const std::string& uid, const std::string& deviceId,
                                                          Date now) {
    IssuedSession session{uid, randomToken("at_"),
                          now + std::chrono::duration_cast<std::chrono::milliseconds>(options.accessTokenLifetime),
                          randomToken("rt_"),
                          now + std::chrono::duration_cast<std::chrono::milliseconds>(options.refreshTokenLifetime)};
    accessTokens[session.accessToken] = AccessGrant{uid, deviceId, session.accessExpiresAt, std::nullopt};
    refreshTokens[session.refreshToken] =
        RefreshGrant{uid, deviceId, session.refreshExpiresAt, false, std::nullopt, session.accessToken};
    return session;
}

Device& DevBackend::State::registerDevice(const std::string& deviceId, const std::string& uid, Bytes key,
                                          const json& meta, const ReceivedRequest& request, Date now) {
    // A device signing in again (to this or another account) ends its older sessions.
    revokeDevice(deviceId, "rebind");
    Device& device = devices[deviceId];
    if (device.id.empty() || device.uid != uid) device.createdAt = now;
    device.id = deviceId;
    device.uid = uid;
    device.key = std::move(key);
    device.model = meta.value("model", std::string());
    device.osVersion = meta.value("os_version", std::string());
    device.appVersion = request.header("X-App-Version").value_or("");
    device.platform = request.header("X-Platform").value_or("");
    device.lastActiveAt = now;
    device.revoked = false;
    return device;
}

void DevBackend::State::revokeDevice(const std::string& deviceId, const std::string& reason) {
    if (const auto it = devices.find(deviceId); it != devices.end()) it->second.revoked = true;
    for (auto& [token, grant] : accessTokens) {
        if (grant.deviceId == deviceId && !grant.revokedFor) grant.revokedFor = reason;
    }
    for (auto& [token, grant] : refreshTokens) {
        if (grant.deviceId == deviceId && !grant.revokedFor) grant.revokedFor = reason;
    }
}

json DevBackend::State::profile(const Account& account) const {
    json result = {{"uid", account.uid},
                   {"display_id", account.displayId},
                   {"email", account.email ? json(*account.email) : json(nullptr)},
                   {"email_bound", account.email.has_value()},
                   {"status", account.status},
                   {"created_at", JSONCoding::formatDate(account.createdAt)}};
    if (!account.pinned.is_null()) result["pinned"] = account.pinned;
    return result;
}

json DevBackend::State::authResult(const Account& account, const IssuedSession& session, bool isNew) const {
    return {{"access_token", session.accessToken},
            {"access_expires_at", JSONCoding::formatDate(session.accessExpiresAt)},
            {"refresh_token", session.refreshToken},
            {"refresh_expires_at", JSONCoding::formatDate(session.refreshExpiresAt)},
            {"user", profile(account)},
            {"is_new_account", isNew}};
}

Account* DevBackend::State::accountByEmail(const std::string& email) {
    std::string wanted = email;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
    for (auto& [uid, account] : accounts) {
        if (!account.email) continue;
        std::string have = *account.email;
        std::transform(have.begin(), have.end(), have.begin(), [](unsigned char c) { return std::tolower(c); });
        if (have == wanted) return &account;
    }
    return nullptr;
}

// The request road

namespace {

class Dispatcher {
public:
    explicit Dispatcher(DevBackend::State& state) : state_(state) {}

    ServerReply handle(const ReceivedRequest& request) {
        ServerReply reply = route(request);
        reply.headers.emplace_back("X-Server-Time", std::to_string(unixMilliseconds(state_.clock.now())));
        return reply;
    }

    ServerReply refusal(int status, const std::string& reason) {
        state_.log("refused a request: " + std::to_string(status) + " " + reason);
        ServerReply reply = failureReply(status == 413 ? 1004 : 1000, Hex::random(16), reason);
        reply.status = status;
        reply.headers.emplace_back("X-Server-Time", std::to_string(unixMilliseconds(state_.clock.now())));
        return reply;
    }

private:
    ServerReply route(const ReceivedRequest& request) {
        if (request.path.rfind("/_admin/", 0) == 0) return admin(request);
        if (request.path.rfind("/_speedtest/", 0) == 0) return speedtest(request);
        const auto givenId = request.header("X-Request-Id");
        const std::string requestId = givenId ? *givenId : Hex::random(16);
        if (request.path.rfind(apiPrefix, 0) != 0)
            return refuse(request, requestId, Refusal{1000, "unknown_path"}, 404);
        const Route* found = nullptr;
        bool pathKnown = false;
        for (const Route& candidate : routeTable()) {
            if (!matches(candidate, request)) continue;
            pathKnown = true;
            if (candidate.method == request.method) {
                found = &candidate;
                break;
            }
        }
        if (!found)
            return refuse(request, requestId, Refusal{1000, pathKnown ? "method" : "unknown_path"},
                          pathKnown ? 405 : 404);

        const std::optional<Fault> fault = takeFault(found->operation);
        if (fault) {
            state_.log("fault on " + request.method + " " + request.path + ": " + fault->describe());
            if (fault->kind == Fault::Kind::Delay) state_.sleep(std::chrono::milliseconds(fault->value));
            if (auto reply = faultReply(*fault, requestId)) return *reply;
        }
        ServerReply reply = answer(*found, request, requestId);
        if (fault && fault->kind == Fault::Kind::Drop) return ServerReply{0, {}, {}, {}, {}, std::string()};
        if (fault && fault->kind == Fault::Kind::Lost) return gatewayPage(502);
        return reply;
    }

    std::optional<Fault> takeFault(const std::string& operation) {
        std::lock_guard guard(state_.lock);
        for (auto it = state_.faults.begin(); it != state_.faults.end(); ++it) {
            if (it->route != operation && it->route != "*") continue;
            Fault fault = *it;
            if (it->times && --*it->times == 0) state_.faults.erase(it);
            return fault;
        }
        return std::nullopt;
    }

    static std::optional<ServerReply> faultReply(const Fault& fault, const std::string& requestId) {
        switch (fault.kind) {
            case Fault::Kind::Delay:
            case Fault::Kind::Drop:
            case Fault::Kind::Lost: return std::nullopt;
            case Fault::Kind::Status: {
                ServerReply reply = failureReply(fault.value == 504 ? 5002 : 5001, requestId);
                reply.status = static_cast<int>(fault.value);
                return reply;
            }
            case Fault::Kind::RateLimit: {
                ServerReply reply = failureReply(2011, requestId, std::string("too_many_requests"));
                reply.headers.emplace_back("Retry-After", std::to_string(fault.value));
                return reply;
            }
            case Fault::Kind::Malformed:
                return plain(200, "application/json", R"({"msg":"ok","data":{"note":"no code here"}})");
            case Fault::Kind::NotJSON: return gatewayPage(200);
            case Fault::Kind::Code: return failureReply(fault.value, requestId);
        }
        return std::nullopt;
    }

    ServerReply refuse(const ReceivedRequest& request, const std::string& requestId, const Refusal& refusal,
                       std::optional<int> status = std::nullopt) {
        state_.log("refused " + request.method + " " + request.path + ": " + std::to_string(refusal.code) + " " +
                   wireError(refusal.code).message + (refusal.reason ? " (" + *refusal.reason + ")" : ""));
        ServerReply reply = failureReply(refusal.code, requestId, refusal.reason);
        if (status) reply.status = *status;
        return reply;
    }

    ServerReply answer(const Route& route, const ReceivedRequest& request, const std::string& requestId) {
        {
            std::lock_guard guard(state_.lock);
            ++state_.handled;
        }
        try {
            return checkedAnswer(route, request, requestId);
        } catch (const Refusal& refusal) {
            return refuse(request, requestId, refusal);
        }
    }

    ServerReply checkedAnswer(const Route& route, const ReceivedRequest& request, const std::string& requestId) {
        const Date now = state_.clock.now();
        if (const auto code = RequestVerifier::checkDeviceHeaders(request)) throw Refusal{*code, std::nullopt};
        const std::string deviceId = *request.header("X-Device-Id");

        json body = json::object();
        if (nestsDeeperThan(request.body, state_.options.maxJSONDepth)) throw Refusal{1002, "nesting_depth"};
        if (!request.body.empty()) {
            body = json::parse(request.body, nullptr, false);
            if (body.is_discarded()) throw Refusal{1001, "invalid_json"};
        }
        if (!body.is_object() && !route.anyJSONBody) {
            throw Refusal{1002, "body"};
        }

        std::unique_lock guard(state_.lock);
        // The bearer token.
        Account* account = nullptr;
        const std::string token = bearerToken(request);
        const bool hasToken = !token.empty();
        if (route.auth == Route::Auth::Required && !hasToken) throw Refusal{2000, std::nullopt};
        Bytes key;
        if (hasToken && route.auth != Route::Auth::None) {
            const auto grant = state_.accessTokens.find(token);
            if (grant == state_.accessTokens.end() || grant->second.deviceId != deviceId) throw Refusal{2002, {}};
            const auto device = state_.devices.find(deviceId);
            if (grant->second.revokedFor) throw Refusal{2008, grant->second.revokedFor};
            if (device == state_.devices.end() || device->second.revoked) throw Refusal{2008, "unknown"};
            if (now >= grant->second.expiresAt) throw Refusal{2001, std::nullopt};
            const auto owner = state_.accounts.find(grant->second.uid);
            if (owner == state_.accounts.end()) throw Refusal{2002, std::nullopt};
            if (owner->second.status == "banned") throw Refusal{2009, std::nullopt};
            account = &owner->second;
            key = device->second.key;
            device->second.lastActiveAt = now;
        }
        // The signature.
        bool signs = route.signing == Route::Signing::Always || route.signing == Route::Signing::KeyInBody ||
                     (route.signing == Route::Signing::WhenAuthenticated && hasToken);
        if (signs) {
            if (route.signing == Route::Signing::KeyInBody) {
                const auto decoded = Base64::decode(requiredText(body, "device_key"));
                if (!decoded || decoded->size() != 32) throw Refusal{1002, "device_key"};
                key = *decoded;
                // A device id already seen belongs to whoever holds its key: the
                // sign-in proves that key, else anyone who learnt the id would
                // take the device's account.
                if (const auto known = state_.devices.find(deviceId); known != state_.devices.end()) {
                    if (key != known->second.key) throw Refusal{2005, std::nullopt};
                }
            } else if (!account) {
                const auto device = state_.devices.find(deviceId);
                if (device == state_.devices.end()) throw Refusal{2005, std::nullopt};
                key = device->second.key;
            }
            if (const auto code = state_.verifier.checkSignature(request, key, now)) throw Refusal{*code, {}};
        }
        // A repeated idempotency key gets the first reply.
        std::string rememberAs;
        if (route.idempotent) {
            const std::string idempotencyKey = request.header("Idempotency-Key").value_or("");
            if (idempotencyKey.empty()) throw Refusal{1002, "idempotency_key"};
            rememberAs = (account ? account->uid : "") + "\n" + route.operation + "\n" + idempotencyKey;
            if (const auto first = state_.idempotent.find(rememberAs); first != state_.idempotent.end()) {
                if (route.keyBindsBody && first->second.bodyHash != Digest::sha256Hex(request.body)) {
                    throw Refusal{3912, std::nullopt};
                }
                ServerReply again = first->second.reply;
                again.headers.emplace_back("Idempotent-Replayed", "true");
                return again;
            }
        }

        Call call{request, body, account, deviceId, now, state_.baseURL};
        ServerReply reply;
        try {
            const json data = route.handle(state_, call);
            reply = okReply(data, requestId);
            if (state_.options.hostile) hostile::writeLoneSurrogates(reply.body);
            if (route.conditional) {
                const std::string tag = data.contains("etag") ? data.value("etag", std::string()) : entityTag(data);
                reply.headers.emplace_back("ETag", "\"" + tag + "\"");
                const auto wanted = request.header("If-None-Match");
                if (wanted && bareTag(*wanted) == tag) {
                    reply = ServerReply{304, {{"ETag", "\"" + tag + "\""}}, {}, {}, {}, {}};
                }
            }
        } catch (const Refusal& refusal) {
            guard.unlock();
            reply = refuse(request, requestId, refusal);
            guard.lock();
        } catch (const json::exception&) {
            // A field of the wrong JSON type somewhere in the body.
            guard.unlock();
            reply = refuse(request, requestId, Refusal{1002, "body"});
            guard.lock();
        }
        if (!rememberAs.empty()) state_.idempotent[rememberAs] = {Digest::sha256Hex(request.body), reply};
        return reply;
    }

    // Local development only: no authentication.
    ServerReply admin(const ReceivedRequest& request) {
        const std::string path = request.path.substr(std::string_view("/_admin").size());
        std::lock_guard guard(state_.lock);
        const auto ok = [](const json& data) { return plain(200, "application/json", data.dump()); };
        if (path == "/faults" && request.method == "GET") {
            json list = json::array();
            for (const Fault& fault : state_.faults) list.push_back(fault.describe());
            return ok(list);
        }
        if (path == "/faults" && request.method == "POST") {
            const auto fault = Fault::parse(request.body);
            if (!fault) {
                state_.log("refused an admin fault that does not read");
                return plain(400, "text/plain; charset=utf-8",
                             "fault does not read: <route>=<kind>[:<value>][,times:<n>]\n");
            }
            state_.faults.push_back(*fault);
            return ok(fault->describe());
        }
        if (path == "/faults" && request.method == "DELETE") {
            state_.faults.clear();
            return ok(json::object());
        }
        if (path == "/events" && request.method == "GET") return ok(state_.events);
        if (path == "/consents" && request.method == "GET") return ok(state_.consentUploads);
        if (path == "/mail" && request.method == "GET") return ok(state_.mailedCodes);
        // POST /_admin/tickets/<id>/reply with {"text": ...}: the support side answers.
        if (path.starts_with("/tickets/") && path.ends_with("/reply") && request.method == "POST") {
            const std::string id = path.substr(9, path.size() - 9 - 6);
            const json body = json::parse(request.body, nullptr, false);
            const std::string text = body.is_object() && body.value("text", json()).is_string()
                                         ? body.at("text").get<std::string>()
                                         : std::string("您好，客服已收到您的补充，正在处理。");
            if (!addSupportReply(state_, id, text)) return plain(404, "text/plain; charset=utf-8", "no such ticket\n");
            return ok(json::object());
        }
        if (path == "/expire-access-tokens" && request.method == "POST") {
            for (auto& [token, grant] : state_.accessTokens) grant.expiresAt = state_.clock.now();
            return ok(json::object());
        }
        return plain(404, "text/plain; charset=utf-8", "no such admin route\n");
    }

    // The speed-test server's own endpoints; they take the token the server
    // list handed out.
    ServerReply speedtest(const ReceivedRequest& request) {
        std::string token = queryValue(request, "token");
        if (token.empty()) token = bearerToken(request);
        {
            std::lock_guard guard(state_.lock);
            if (!state_.speedtestTokens.contains(token)) {
                state_.log("refused a speed-test request without a valid token");
                return plain(403, "text/plain", "");
            }
        }
        const std::string what = request.path.substr(std::string_view("/_speedtest/").size());
        if (what == "ping") return plain(204, "text/plain", "");
        if (what == "upload" && request.method == "POST") {
            return plain(200, "application/json", json{{"received_bytes", request.body.size()}}.dump());
        }
        if (what == "download" && request.method == "GET") {
            std::size_t bytes = 1 << 20;
            try {
                const std::string asked = queryValue(request, "bytes");
                if (!asked.empty()) bytes = std::min<std::size_t>(std::stoull(asked), 64u << 20);
            } catch (const std::exception&) {
                return plain(400, "text/plain", "");
            }
            return download(bytes);
        }
        return plain(404, "text/plain", "");
    }

    // Made as it is written, a piece at a time; a bounded number at once, each
    // holding its place until its reply is written or abandoned.
    ServerReply download(std::size_t bytes) {
        {
            std::lock_guard guard(state_.lock);
            if (state_.runningDownloads >= state_.options.maxConcurrentDownloads) {
                state_.log("refused a speed-test download: " + std::to_string(state_.runningDownloads) + " running");
                ServerReply busy = plain(503, "text/plain", "");
                busy.headers.emplace_back("Retry-After", "1");
                return busy;
            }
            ++state_.runningDownloads;
        }
        auto place = std::shared_ptr<void>(nullptr, [&state = state_](void*) {
            std::lock_guard guard(state.lock);
            --state.runningDownloads;
        });
        ServerReply reply = plain(200, "application/octet-stream", "");
        reply.stream = StreamedBody{
            bytes, [place](std::uint64_t, char* piece, std::size_t size) { std::fill_n(piece, size, '\x5a'); }};
        return reply;
    }

    DevBackend::State& state_;
};

}  // namespace

// DevBackend

DevBackend::DevBackend(BackendOptions options, const Clock& clock, Sleep sleep, Log log)
    : state_(std::make_unique<State>(std::move(options), clock, std::move(sleep),
                                     [log = std::move(log)](const std::string& line) { log(escapedForLog(line)); })) {
    state_->loadFixtures();
    state_->faults = state_->options.faults;
    LocalHTTPServer::Options serverOptions;
    serverOptions.port = state_->options.port;
    serverOptions.maxHeadSize = state_->options.maxHeadSize;
    serverOptions.maxBodySize = state_->options.maxBodySize;
    serverOptions.maxConnections = state_->options.maxConnections;
    serverOptions.readLimit = state_->options.requestReadLimit;
    state_->speedtestEcho =
        std::make_unique<SpeedtestEcho>(state_->options.udpEchoPort, state_->options.echoFaults);
    server_ = std::make_unique<LocalHTTPServer>(serverOptions);
    server_->setRecordsRequests(state_->options.recordsRequests);
    state_->baseURL = "http://127.0.0.1:" + std::to_string(server_->port());
    auto dispatcher = std::make_shared<Dispatcher>(*state_);
    server_->onAnyRequest([dispatcher](const ReceivedRequest& request) { return dispatcher->handle(request); });
    server_->onRefusal(
        [dispatcher](int status, const std::string& reason) { return dispatcher->refusal(status, reason); });
}

DevBackend::~DevBackend() {
    // The server's threads use the state: they end first.
    server_.reset();
}

std::uint16_t DevBackend::port() const {
    return server_->port();
}

std::string DevBackend::baseURL() const {
    return state_->baseURL;
}

std::filesystem::path DevBackend::defaultFixtures(const std::filesystem::path& programFolder) {
    const auto beside = programFolder / "fixtures";
    if (std::filesystem::exists(beside / "accounts.json")) return beside;
#ifdef QIV_DEVBACKEND_SOURCE_FIXTURES
    return QIV_DEVBACKEND_SOURCE_FIXTURES;
#else
    return beside;
#endif
}

DevBackend::IssuedSession DevBackend::signInDevice(const std::string& deviceId, const Bytes& deviceKey,
                                                   const std::optional<std::string>& uid) {
    std::lock_guard guard(state_->lock);
    const Date now = state_->clock.now();
    if (uid && !state_->accounts.contains(*uid)) throw std::invalid_argument("no account " + *uid);
    const auto known = state_->devices.find(deviceId);
    Account& account = uid ? state_->accounts.at(*uid)
                       : known != state_->devices.end() && state_->accounts.contains(known->second.uid)
                           ? state_->accounts.at(known->second.uid)
                           : state_->createAccount(now);
    ReceivedRequest none;
    state_->registerDevice(deviceId, account.uid, deviceKey, json{{"model", "test"}, {"os_version", "test"}}, none,
                           now);
    return state_->issueSession(account.uid, deviceId, now);
}

std::uint16_t DevBackend::udpEchoPort() const {
    return state_->speedtestEcho->port();
}

void DevBackend::setEchoFaults(SpeedtestEcho::Faults faults) {
    state_->speedtestEcho->setFaults(faults);
}

std::size_t DevBackend::echoedPackets() const {
    return state_->speedtestEcho->echoed();
}

std::size_t DevBackend::refusedDatagrams() const {
    return state_->speedtestEcho->refused();
}

void DevBackend::addFault(Fault fault) {
    std::lock_guard guard(state_->lock);
    state_->faults.push_back(std::move(fault));
}

void DevBackend::clearFaults() {
    std::lock_guard guard(state_->lock);
    state_->faults.clear();
}

nlohmann::json DevBackend::recordedEvents() const {
    std::lock_guard guard(state_->lock);
    return state_->events;
}

bool DevBackend::addSupportReply(const std::string& ticketId, const std::string& text) {
    std::lock_guard guard(state_->lock);
    return devbackend::addSupportReply(*state_, ticketId, text);
}

nlohmann::json DevBackend::recordedConsents() const {
    std::lock_guard guard(state_->lock);
    return state_->consentUploads;
}

std::optional<std::string> DevBackend::mailedCode(const std::string& email) const {
    std::lock_guard guard(state_->lock);
    const auto it = state_->mailedCodes.find(email);
    if (it == state_->mailedCodes.end()) return std::nullopt;
    return it->second;
}

void DevBackend::expireAccessTokens() {
    std::lock_guard guard(state_->lock);
    for (auto& [token, grant] : state_->accessTokens) grant.expiresAt = state_->clock.now();
}

void DevBackend::setAccountStatus(const std::string& uid, const std::string& status) {
    std::lock_guard guard(state_->lock);
    if (const auto it = state_->accounts.find(uid); it != state_->accounts.end()) it->second.status = status;
}

std::vector<ReceivedRequest> DevBackend::requests() const {
    return server_->requests();
}

std::size_t DevBackend::handledRequests() const {
    std::lock_guard guard(state_->lock);
    return state_->handled;
}

}  // namespace qiv::devbackend
