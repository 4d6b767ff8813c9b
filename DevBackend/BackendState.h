#pragma once

#include "CoreKit/Types.h"
#include "DevBackend/DevBackend.h"
#include "DevBackend/RequestVerifier.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The in-memory state of the development backend, shared by its route files.
namespace qiv::devbackend {

using nlohmann::json;

// A request the service refuses: the envelope code and, for validation and
// rate-limit errors, the reason word.
struct Refusal {
    std::int64_t code = 0;
    std::optional<std::string> reason;
};

struct Account {
    std::string uid;
    std::string displayId;
    std::optional<std::string> email;
    std::optional<std::string> passwordHash;  // never the password itself
    std::string status = "active";
    Date createdAt{};
    json pinned = nullptr;
    json consents = json::array();
    std::int64_t deviceLimit = 5;
    std::string inviteCode;
    std::optional<std::string> invitedBy;
    bool rewardClaimed = false;
    json channel = nullptr;
    json tickets = json::array();
    std::set<std::string> readNotices;
};

struct Device {
    std::string id;
    std::string uid;
    Bytes key;
    std::string model;
    std::string osVersion;
    std::string appVersion;
    std::string platform;
    Date createdAt{};
    Date lastActiveAt{};
    bool revoked = false;
};

// A revoked token answers 2008 with the reason word of its revocation
// ("kicked", "logout", "deleted", "rebind", ...).
struct AccessGrant {
    std::string uid;
    std::string deviceId;
    Date expiresAt{};
    std::optional<std::string> revokedFor;
};

struct RefreshGrant {
    std::string uid;
    std::string deviceId;
    Date expiresAt{};
    bool used = false;
    std::optional<std::string> revokedFor;
    // Issued with it; a refresh ends it, as the pair is replaced.
    std::string accessToken = {};
};

// What one route answers: the payload, or a refusal thrown as Refusal.
struct Call {
    const ReceivedRequest& request;
    const json& body;  // an empty object for a request without body
    Account* account;  // the token's account, when the request carries one
    std::string deviceId;
    Date now;
    std::string baseURL;
};

struct DevBackend::State {
    BackendOptions options;
    const Clock& clock;
    Sleep sleep;
    Log log;
    RequestVerifier verifier;
    std::string baseURL;

    mutable std::mutex lock;
    // Fixtures, as read.
    json config, catalogue, areas, tunnelProfile, probeTargets, exitIP, operations, invite, promotions, assets, browser,
        speedtest;
    std::int64_t pageSize = 3;

    std::map<std::string, Account> accounts;
    std::map<std::string, Device> devices;
    std::map<std::string, AccessGrant> accessTokens;
    std::map<std::string, RefreshGrant> refreshTokens;
    std::map<std::string, std::string> mailedCodes;      // e-mail -> the last code
    std::map<std::string, std::string> speedtestTokens;  // token -> uid
    struct Remembered {
        std::string bodyHash;
        ServerReply reply;
    };
    std::map<std::string, Remembered> idempotent;  // uid, operation and key -> the first reply
    std::vector<Fault> faults;
    json events = json::array();
    json consentUploads = json::array();
    std::size_t handled = 0;
    std::int64_t nextAccount = 1001;
    std::size_t runningDownloads = 0;
    std::unique_ptr<SpeedtestEcho> speedtestEcho;

    State(BackendOptions options_, const Clock& clock_, Sleep sleep_, Log log_)
        : options(std::move(options_)), clock(clock_), sleep(std::move(sleep_)), log(std::move(log_)) {}

    // Every helper below expects `lock` held (`log` takes no lock and may be
    // called with or without it).
    void loadFixtures();
    Account& createAccount(Date now);
    DevBackend::IssuedSession issueSession(const std::string& uid, const std::string& deviceId, Date now);
    Device& registerDevice(const std::string& deviceId, const std::string& uid, Bytes key, const json& meta,
                           const ReceivedRequest& request, Date now);
    // Ends every session of the device, for the reason given.
    void revokeDevice(const std::string& deviceId, const std::string& reason);
    json profile(const Account& account) const;
    json authResult(const Account& account, const DevBackend::IssuedSession& session, bool isNew) const;
    Account* accountByEmail(const std::string& email);
    std::string passwordHash(const std::string& uid, const std::string& password) const;
};

// Route groups; each adds its routes to the table.
struct Route {
    enum class Auth { None, Optional, Required };
    // How the signature is checked: not at all; always with the device key
    // known for the device; only when a token came; always, with the key the
    // sign-in body carries.
    enum class Signing { None, Always, WhenAuthenticated, KeyInBody };

    std::string operation;
    std::string method;
    std::string path;     // exact, or a prefix when `prefix` is set
    bool prefix = false;  // the rest of the path is the route's parameter
    Auth auth = Auth::Required;
    Signing signing = Signing::Always;
    bool idempotent = false;
    bool conditional = false;  // answers with an entity tag and 304 on a match
    std::function<json(DevBackend::State&, Call&)> handle;
    // The body may be any JSON, not only an object.
    bool anyJSONBody = false;
    // A repeated idempotency key with another body is refused (3912) rather than answered again.
    bool keyBindsBody = false;
};

void addAccountRoutes(std::vector<Route>& routes);
void addServiceRoutes(std::vector<Route>& routes);
void addContentRoutes(std::vector<Route>& routes);
// Adds a support reply to the ticket with this id, whoever's it is; false
// when there is none. Expects `lock` held.
bool addSupportReply(DevBackend::State& state, const std::string& ticketId, const std::string& text);

// Helpers of the route files.
std::string requiredText(const json& body, const char* key, bool allowEmpty = false);
std::optional<std::string> optionalText(const json& body, const char* key);
std::string pathParameter(const Call& call, const std::string& prefix);
std::string queryValue(const ReceivedRequest& request, const std::string& name);
std::string randomToken(const char* prefix);

}  // namespace qiv::devbackend
