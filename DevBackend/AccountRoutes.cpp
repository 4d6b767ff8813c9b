#include "CoreKit/Base64.h"
#include "CoreKit/JSONCoding.h"
#include "CoreKit/SecureRandom.h"
#include "DevBackend/BackendState.h"

#include <algorithm>
#include <cctype>

// Sign-in, sessions and the account: device sign-in, e-mail login, password
// reset, token refresh, logout, profile, deletion, e-mail binding, password
// change, devices and consents.
namespace qiv::devbackend {

namespace {

using State = DevBackend::State;
using Auth = Route::Auth;
using Signing = Route::Signing;

// 8 to 64 characters with at least one letter and one digit.
bool strongEnough(const std::string& password) {
    const bool letter = std::any_of(password.begin(), password.end(), [](unsigned char c) { return std::isalpha(c); });
    const bool digit = std::any_of(password.begin(), password.end(), [](unsigned char c) { return std::isdigit(c); });
    return password.size() >= 8 && password.size() <= 64 && letter && digit;
}

bool plausibleEmail(const std::string& email) {
    const auto at = email.find('@');
    return at != std::string::npos && at > 0 && email.find('.', at) != std::string::npos && email.size() <= 254 &&
           email.find(' ') == std::string::npos;
}

std::string mailCode(State& state, const std::string& email) {
    const Bytes bytes = SecureRandom::bytes(4);
    const std::uint32_t number =
        (std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3]) %
        1'000'000;
    std::string code = std::to_string(number);
    code.insert(0, 6 - code.size(), '0');
    state.mailedCodes[email] = code;
    return code;
}

// A code is good once.
void spendCode(State& state, const std::string& email, const std::string& code) {
    const auto it = state.mailedCodes.find(email);
    if (it == state.mailedCodes.end() || it->second != code) throw Refusal{3012, std::nullopt};
    state.mailedCodes.erase(it);
}

Bytes keyFromBody(const json& body) {
    return Base64::decode(requiredText(body, "device_key")).value();  // checked with the signature
}

std::size_t activeDevices(const State& state, const std::string& uid) {
    return static_cast<std::size_t>(std::count_if(state.devices.begin(), state.devices.end(), [&](const auto& entry) {
        return entry.second.uid == uid && !entry.second.revoked;
    }));
}

// Signs the asking device in to `account` (the device sign-in, the e-mail
// login and the reset confirmation end the same way).
json signIn(State& state, Call& call, Account& account, bool isNew) {
    if (account.status == "banned") throw Refusal{2009, std::nullopt};
    const auto known = state.devices.find(call.deviceId);
    const bool alreadyHere = known != state.devices.end() && known->second.uid == account.uid && !known->second.revoked;
    if (!alreadyHere && activeDevices(state, account.uid) >= static_cast<std::size_t>(account.deviceLimit)) {
        throw Refusal{3004, std::nullopt};
    }
    const json meta = call.body.value("device", json::object());
    if (!meta.is_object()) throw Refusal{1002, "device"};
    state.registerDevice(call.deviceId, account.uid, keyFromBody(call.body), meta, call.request, call.now);
    return state.authResult(account, state.issueSession(account.uid, call.deviceId, call.now), isNew);
}

json deviceAuth(State& state, Call& call) {
    const auto known = state.devices.find(call.deviceId);
    if (known != state.devices.end() && !known->second.revoked && state.accounts.contains(known->second.uid)) {
        Account& account = state.accounts.at(known->second.uid);
        // A device whose account has an e-mail address signs in with it.
        if (account.email) throw Refusal{3009, std::nullopt};
        return signIn(state, call, account, false);
    }
    return signIn(state, call, state.createAccount(call.now), true);
}

json login(State& state, Call& call) {
    const std::string email = requiredText(call.body, "email");
    const std::string password = requiredText(call.body, "password");
    Account* account = state.accountByEmail(email);
    if (!account || !account->passwordHash || *account->passwordHash != state.passwordHash(account->uid, password)) {
        throw Refusal{3002, std::nullopt};
    }
    return signIn(state, call, *account, false);
}

json requestPasswordReset(State& state, Call& call) {
    const std::string email = requiredText(call.body, "email");
    if (!plausibleEmail(email)) throw Refusal{1002, "email"};
    // Whether the address has an account is not told.
    if (state.accountByEmail(email)) mailCode(state, email);
    return json::object();
}

json confirmPasswordReset(State& state, Call& call) {
    const std::string email = requiredText(call.body, "email");
    const std::string code = requiredText(call.body, "code");
    const std::string password = requiredText(call.body, "new_password");
    Account* account = state.accountByEmail(email);
    if (!account) throw Refusal{3012, std::nullopt};
    // A weak new password does not spend the code.
    if (!strongEnough(password)) throw Refusal{3007, std::nullopt};
    spendCode(state, email, code);
    account->passwordHash = state.passwordHash(account->uid, password);
    return signIn(state, call, *account, false);
}

// Rotation: every refresh token is good once; the pair it was issued with is replaced.
json refresh(State& state, Call& call) {
    const std::string token = requiredText(call.body, "refresh_token");
    const auto grant = state.refreshTokens.find(token);
    if (grant == state.refreshTokens.end() || grant->second.deviceId != call.deviceId) throw Refusal{2003, {}};
    // An ended session says why (a deleted account, a kicked device).
    if (grant->second.revokedFor) throw Refusal{2008, grant->second.revokedFor};
    if (grant->second.used || call.now >= grant->second.expiresAt) throw Refusal{2003, std::nullopt};
    const auto account = state.accounts.find(grant->second.uid);
    if (account == state.accounts.end()) throw Refusal{2008, "deleted"};
    if (account->second.status == "banned") throw Refusal{2009, std::nullopt};
    grant->second.used = true;
    // The access token of the replaced pair ends with it (2002 from now on).
    state.accessTokens.erase(grant->second.accessToken);
    const auto session = state.issueSession(grant->second.uid, call.deviceId, call.now);
    return {{"access_token", session.accessToken},
            {"access_expires_at", JSONCoding::formatDate(session.accessExpiresAt)},
            {"refresh_token", session.refreshToken},
            {"refresh_expires_at", JSONCoding::formatDate(session.refreshExpiresAt)}};
}

json logout(State& state, Call& call) {
    if (!call.account->email) throw Refusal{3010, std::nullopt};
    state.revokeDevice(call.deviceId, "logout");
    return json::object();
}

json getMe(State& state, Call& call) {
    return state.profile(*call.account);
}

json deleteAccount(State& state, Call& call) {
    if (call.body.value("confirm", false) != true) throw Refusal{1002, "confirm"};
    const std::string uid = call.account->uid;
    for (auto& [id, device] : state.devices) {
        if (device.uid == uid) state.revokeDevice(id, "deleted");
    }
    state.accounts.erase(uid);
    return json::object();
}

json sendEmailBindCode(State& state, Call& call) {
    const std::string email = requiredText(call.body, "email");
    if (!plausibleEmail(email)) throw Refusal{1002, "email"};
    if (call.account->email) throw Refusal{3008, std::nullopt};
    if (state.accountByEmail(email)) throw Refusal{3001, std::nullopt};
    mailCode(state, email);
    return json::object();
}

json bindEmail(State& state, Call& call) {
    const std::string email = requiredText(call.body, "email");
    const std::string password = requiredText(call.body, "password");
    const auto code = optionalText(call.body, "code");
    if (!plausibleEmail(email)) throw Refusal{1002, "email"};
    if (call.account->email) throw Refusal{3008, std::nullopt};
    if (state.accountByEmail(email)) throw Refusal{3001, std::nullopt};
    if (!strongEnough(password)) throw Refusal{3007, std::nullopt};
    if (!code) throw Refusal{1002, "code"};
    spendCode(state, email, *code);
    call.account->email = email;
    call.account->passwordHash = state.passwordHash(call.account->uid, password);
    return state.profile(*call.account);
}

json changePassword(State& state, Call& call) {
    const std::string oldPassword = requiredText(call.body, "old_password");
    const std::string newPassword = requiredText(call.body, "new_password");
    if (!call.account->passwordHash) throw Refusal{3013, std::nullopt};
    if (*call.account->passwordHash != state.passwordHash(call.account->uid, oldPassword)) throw Refusal{3011, {}};
    if (!strongEnough(newPassword)) throw Refusal{3007, std::nullopt};
    call.account->passwordHash = state.passwordHash(call.account->uid, newPassword);
    return json::object();
}

json listDevices(State& state, Call& call) {
    json list = json::array();
    for (const auto& [id, device] : state.devices) {
        if (device.uid != call.account->uid || device.revoked) continue;
        list.push_back({{"device_id", device.id},
                        {"platform", device.platform},
                        {"model", device.model},
                        {"os_version", device.osVersion},
                        {"app_version", device.appVersion},
                        {"last_active_at", JSONCoding::formatDate(device.lastActiveAt)},
                        {"created_at", JSONCoding::formatDate(device.createdAt)},
                        {"is_current", device.id == call.deviceId}});
    }
    return {{"devices", list}, {"device_limit", call.account->deviceLimit}};
}

json kickDevice(State& state, Call& call) {
    // Device ids compare without regard to case, wherever they come from.
    const auto lowered = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    const std::string id = lowered(pathParameter(call, "/app/v1/devices/"));
    if (id == lowered(call.deviceId)) throw Refusal{3006, std::nullopt};
    for (auto& [deviceId, device] : state.devices) {
        if (lowered(deviceId) == id && device.uid == call.account->uid && !device.revoked) {
            state.revokeDevice(deviceId, "kicked");
            return json::object();
        }
    }
    throw Refusal{3005, std::nullopt};
}

json consentState(const Account& account) {
    return {{"items", account.consents}};
}

json recordConsents(State& state, Call& call) {
    const auto items = call.body.find("items");
    if (items == call.body.end() || !items->is_array()) throw Refusal{1002, "items"};
    for (const json& item : *items) {
        if (!item.is_object()) throw Refusal{1002, "items"};
        requiredText(item, "doc");
        requiredText(item, "version");
        requiredText(item, "at");
        if (!item.contains("granted") || !item.at("granted").is_boolean()) throw Refusal{1002, "granted"};
        if (!JSONCoding::parseDate(item.at("at").get<std::string>())) throw Refusal{1002, "at"};
    }
    for (const json& item : *items) {
        auto& consents = call.account->consents;
        const auto same = std::find_if(consents.begin(), consents.end(),
                                       [&](const json& kept) { return kept.at("doc") == item.at("doc"); });
        if (same != consents.end()) {
            *same = item;
        } else {
            consents.push_back(item);
        }
    }
    state.consentUploads.push_back({{"uid", call.account->uid},
                                    {"device_id", call.deviceId},
                                    {"received_at", JSONCoding::formatDate(call.now)},
                                    {"items", *items}});
    return consentState(*call.account);
}

json getConsents(State&, Call& call) {
    return consentState(*call.account);
}

}  // namespace

void addAccountRoutes(std::vector<Route>& routes) {
    routes.push_back(
        {"deviceAuth", "POST", "/app/v1/auth/device", false, Auth::None, Signing::KeyInBody, false, false, deviceAuth});
    routes.push_back(
        {"login", "POST", "/app/v1/auth/login", false, Auth::None, Signing::KeyInBody, false, false, login});
    routes.push_back({"requestPasswordReset", "POST", "/app/v1/auth/password-reset/request", false, Auth::None,
                      Signing::None, false, false, requestPasswordReset});
    routes.push_back({"confirmPasswordReset", "POST", "/app/v1/auth/password-reset/confirm", false, Auth::None,
                      Signing::KeyInBody, false, false, confirmPasswordReset});
    routes.push_back(
        {"refresh", "POST", "/app/v1/auth/refresh", false, Auth::None, Signing::Always, false, false, refresh});
    routes.push_back(
        {"logout", "POST", "/app/v1/auth/logout", false, Auth::Required, Signing::Always, false, false, logout});
    routes.push_back({"getMe", "GET", "/app/v1/me", false, Auth::Required, Signing::Always, false, false, getMe});
    routes.push_back(
        {"deleteAccount", "DELETE", "/app/v1/me", false, Auth::Required, Signing::Always, false, false, deleteAccount});
    routes.push_back(
        {"bindEmail", "POST", "/app/v1/me/email", false, Auth::Required, Signing::Always, false, false, bindEmail});
    routes.push_back({"sendEmailBindCode", "POST", "/app/v1/me/email/verify-code", false, Auth::Required,
                      Signing::Always, false, false, sendEmailBindCode});
    routes.push_back({"changePassword", "POST", "/app/v1/me/password", false, Auth::Required, Signing::Always, false,
                      false, changePassword});
    routes.push_back(
        {"listDevices", "GET", "/app/v1/devices", false, Auth::Required, Signing::Always, false, false, listDevices});
    routes.push_back(
        {"kickDevice", "DELETE", "/app/v1/devices/", true, Auth::Required, Signing::Always, false, false, kickDevice});
    routes.push_back({"recordConsents", "POST", "/app/v1/me/consents", false, Auth::Required, Signing::Always, false,
                      false, recordConsents});
    routes.push_back({"getConsents", "GET", "/app/v1/me/consents", false, Auth::Required, Signing::Always, false, false,
                      getConsents});
}

}  // namespace qiv::devbackend
