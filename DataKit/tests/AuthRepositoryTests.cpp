#include "APIClientTestSupport.h"

#include "DataKit/Repositories/AuthRepositoryImpl.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/ScriptedSecureStore.h"

#include <functional>
#include <map>
#include <variant>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::APIClientHarness;
using test::runTask;
using test::spinUntil;
using AuthRepositoryKind = DomainError::Kind;

const Date authRepositoryCreated = dateFromUnixMilliseconds(1700000000123);
const DeviceMetaDTO thisComputer{"ThinkPad X1", "Debian 12"};

nlohmann::json authRepositoryProfileJSON(const std::string& uid, std::optional<std::string> email) {
    nlohmann::json profile = {{"uid", uid},
                              {"email_bound", email.has_value()},
                              {"status", "active"},
                              {"created_at", JSONCoding::formatDate(authRepositoryCreated)}};
    if (email) profile["email"] = *email;
    return profile;
}

UserProfile authRepositoryProfileOf(const std::string& uid, std::optional<std::string> email) {
    return UserProfile{uid, std::nullopt, email, email.has_value(), UserProfile::Status::Active, authRepositoryCreated};
}

std::optional<DomainError> authRepositoryErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const DomainError& error) {
        return error;
    }
    return std::nullopt;
}

// A secure store that runs `onGet` before answering a read: lets a test act
// while an operation reads the device identity.
class HookedSecureStore final : public SecureStore {
public:
    std::function<void()> onGet;
    std::optional<Bytes> get(const std::string& key) override {
        if (onGet) onGet();
        const auto it = contents_.find(key);
        return it == contents_.end() ? std::nullopt : std::optional<Bytes>(it->second);
    }
    void set(const Bytes& data, const std::string& key) override { contents_[key] = data; }
    void remove(const std::string& key) override { contents_.erase(key); }

private:
    std::map<std::string, Bytes> contents_;
};

struct AuthRepositoryHarness : APIClientHarness {
    AuthRepositoryImpl repository{client, store, identity, thisComputer};

    // A session whose refresh token expires now: the launch check must ask the server.
    void signInToRenew(std::string access, std::string account) {
        StoredSession s = session(std::move(access), std::move(account));
        s.refreshExpiresAt = clock.now();
        store.save(s);
    }
    // The reply of a sign-in: fresh tokens and the account u7.
    HTTPReply authResult(std::optional<std::string> email = "bob@example.org", bool isNew = true,
                         std::string access = "Access-New-7") {
        return envelope(0, {{"access_token", access},
                            {"access_expires_at", JSONCoding::formatDate(clock.now() + 1h)},
                            {"refresh_token", "Refresh-New-7"},
                            {"refresh_expires_at", JSONCoding::formatDate(clock.now() + 720h)},
                            {"user", authRepositoryProfileJSON("u7", std::move(email))},
                            {"is_new_account", isNew}});
    }
    std::string deviceKey() { return identity.credentials().deviceKeyBase64(); }
    std::string deviceJSON() {
        return R"("device":{"model":"ThinkPad X1","os_version":"Debian 12"},"device_key":")" + deviceKey() + "\"";
    }
};

using AuthRepositoryResult = std::variant<std::monostate, UserProfile, AuthOutcome, LocalSessionCheck>;
// Starts one call of the port (calls run eagerly up to their first wait).
using AuthRepositoryCall = std::function<QCoro::Task<AuthRepositoryResult>(AuthRepository&)>;

QCoro::Task<AuthRepositoryResult> loginTask(AuthRepository& r, std::string email) {
    co_return co_await r.loginWithEmail(email, "s3cret-Passw0rd");
}
QCoro::Task<AuthRepositoryResult> confirmResetTask(AuthRepository& r) {
    co_return co_await r.confirmPasswordReset("alice@example.com", "654321", "n3w-Passw0rd");
}
QCoro::Task<AuthRepositoryResult> requestResetTask(AuthRepository& r) {
    co_await r.requestPasswordReset("alice@example.com");
    co_return AuthRepositoryResult{std::monostate{}};  // a bare monostate would pick the task's own empty state
}
QCoro::Task<AuthRepositoryResult> deviceSignInTask(AuthRepository& r) {
    co_return co_await r.signInWithDevice();
}
QCoro::Task<AuthRepositoryResult> confirmLocalSessionTask(AuthRepository& r) {
    co_return co_await r.confirmLocalSession();
}

AuthRepositoryCall login(std::string email = "alice@example.com") {
    return [email](AuthRepository& r) { return loginTask(r, email); };
}
const AuthRepositoryCall confirmReset = confirmResetTask;
const AuthRepositoryCall requestReset = requestResetTask;
const AuthRepositoryCall deviceSignIn = deviceSignInTask;
const AuthRepositoryCall confirmLocalSession = confirmLocalSessionTask;

AuthRepositoryResult run(const AuthRepositoryCall& call, AuthRepository& repository) {
    return runTask(call(repository));
}

// Every call of the port: the request it sends while a session is stored
// (none of them sends its token), what it returns and what it stores.
TEST(AuthRepository, EachCallSendsItsEndpointAndMapsTheReply) {
    struct Case {
        const char* name;
        AuthRepositoryCall call;
        std::function<HTTPReply(AuthRepositoryHarness&)> reply;
        const char* path;
        std::function<std::string(AuthRepositoryHarness&)> body;
        bool signedRequest;
        AuthRepositoryResult expected;
        const char* storedToken;
    };
    const Case cases[] = {
        {"e-mail login", login(), [](AuthRepositoryHarness& h) { return h.authResult(); }, "/app/v1/auth/login",
         [](AuthRepositoryHarness& h) {
             return "{" + h.deviceJSON() + R"(,"email":"alice@example.com","password":"s3cret-Passw0rd"})";
         },
         true, authRepositoryProfileOf("u7", "bob@example.org"), "Access-New-7"},
        {"reset confirmation", confirmReset, [](AuthRepositoryHarness& h) { return h.authResult(); },
         "/app/v1/auth/password-reset/confirm",
         [](AuthRepositoryHarness& h) {
             return R"({"code":"654321",)" + h.deviceJSON() +
                    R"(,"email":"alice@example.com","new_password":"n3w-Passw0rd"})";
         },
         true, authRepositoryProfileOf("u7", "bob@example.org"), "Access-New-7"},
        {"device sign-in", deviceSignIn, [](AuthRepositoryHarness& h) { return h.authResult(std::nullopt, true); },
         "/app/v1/auth/device", [](AuthRepositoryHarness& h) { return "{" + h.deviceJSON() + "}"; }, true,
         AuthOutcome{authRepositoryProfileOf("u7", std::nullopt), true}, "Access-New-7"},
        {"reset request", requestReset, [](AuthRepositoryHarness&) { return APIClientHarness::envelope(0); },
         "/app/v1/auth/password-reset/request",
         [](AuthRepositoryHarness&) { return std::string(R"({"email":"alice@example.com"})"); }, false,
         std::monostate{}, "Old-1"},
        {"local session check", confirmLocalSession, [](AuthRepositoryHarness& h) { return h.tokenPair("Renewed-2"); },
         "/app/v1/auth/refresh", [](AuthRepositoryHarness&) { return std::string(R"({"refresh_token":"R-u1"})"); },
         true, LocalSessionCheck::Usable, "Renewed-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuthRepositoryHarness h;
        if (std::string_view(c.name) == "local session check") {
            h.signInToRenew("Old-1", "u1");
        } else {
            h.signIn("Old-1", "u1");
        }
        h.transport.enqueue(c.reply(h));

        EXPECT_EQ(run(c.call, h.repository), c.expected);

        ASSERT_EQ(h.transport.requestCount(), 1u);
        const HTTPRequest request = h.transport.requests().at(0);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url.toString(QUrl::FullyEncoded),
                  QStringLiteral("https://api.example.com/base") + QString::fromUtf8(c.path));
        EXPECT_EQ(request.body, c.body(h));
        EXPECT_EQ(request.header("Authorization"), std::nullopt);
        EXPECT_EQ(request.header("X-Signature").has_value(), c.signedRequest);
        EXPECT_EQ(h.storedToken(), c.storedToken);
        EXPECT_TRUE(h.emitted.empty());
    }
}

TEST(AuthRepository, ASignInStoresItsSessionWithItsProfile) {
    AuthRepositoryHarness h;
    h.transport.enqueue(h.authResult("bob@example.org", false));
    EXPECT_EQ(runTask(h.repository.signInWithDevice()),
              (AuthOutcome{authRepositoryProfileOf("u7", "bob@example.org"), false}));
    const auto session = h.store.current();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->refreshToken, "Refresh-New-7");
    EXPECT_EQ(session->accountId(), "u7");
    ASSERT_TRUE(session->user);
    EXPECT_EQ(session->user->email, "bob@example.org");
}

// A reply that arrives after another session was stored is dropped; the other session stays.
TEST(AuthRepository, ASignInWhoseReplyComesAfterAnotherSignInKeepsTheOtherSession) {
    const std::pair<const char*, AuthRepositoryCall> calls[] = {
        {"login", login()}, {"reset confirmation", confirmReset}, {"device sign-in", deviceSignIn}};
    for (const bool signedInBefore : {true, false}) {
        for (const auto& [name, operation] : calls) {
            const AuthRepositoryCall& call = operation;  // lambdas cannot capture a structured binding
            SCOPED_TRACE(std::string(name) + (signedInBefore ? " over a session" : " without a session"));
            AuthRepositoryHarness h;
            if (signedInBefore) h.signIn("Old-1", "u1");
            test::LogCapture logs;
            auto held = h.transport.enqueueHeld(h.authResult());
            auto task = call(h.repository);
            ASSERT_TRUE(spinUntil([&] { return held->isWaiting(); }));
            h.signIn("Other-9", "u9");
            held->release();
            const auto error = authRepositoryErrorOf([&] { runTask(std::move(task)); });
            EXPECT_EQ(error, DomainError::sessionChanged());
            EXPECT_EQ(h.storedToken(), "Other-9");
            EXPECT_FALSE(logs.contains(QStringLiteral("登录成功")));
            EXPECT_EQ(logs.contains(QStringLiteral("设备登录期间本机已保存其他会话，放弃本次结果")),
                      std::string(name) == "device sign-in");
        }
    }
}

TEST(AuthRepository, ACancelledSignInStoresNothing) {
    AuthRepositoryHarness h;
    h.signIn("Old-1", "u1");
    CancelSource source;
    auto held = h.transport.enqueueHeld(h.authResult());
    auto task = h.repository.loginWithEmail("alice@example.com", "s3cret-Passw0rd", source.token());
    ASSERT_TRUE(spinUntil([&] { return held->isWaiting(); }));
    source.cancel();
    EXPECT_THROW(runTask(std::move(task)), CancelledError);
    EXPECT_EQ(h.storedToken(), "Old-1");
}

TEST(AuthRepository, TheDeviceSignInChecksTheGenerationAgainBeforeSending) {
    AuthRepositoryHarness h;
    HookedSecureStore keychain;
    DeviceIdentity identity{keychain};
    AuthRepositoryImpl repository{h.client, h.store, identity, thisComputer};
    // Another sign-in completes while the device key is being read.
    keychain.onGet = [&] { h.signIn("Other-9", "u9"); };
    EXPECT_EQ(authRepositoryErrorOf([&] { runTask(repository.signInWithDevice()); }), DomainError::sessionChanged());
    EXPECT_EQ(h.transport.requestCount(), 0u);
    EXPECT_EQ(h.storedToken(), "Other-9");

    // The e-mail login reads the generation before the key too, so its answer is dropped.
    DeviceIdentity unread{keychain};
    AuthRepositoryImpl loginRepository{h.client, h.store, unread, thisComputer};
    keychain.onGet = [&] { h.signIn("Other-10", "u9"); };
    h.transport.enqueue(h.authResult());
    EXPECT_EQ(authRepositoryErrorOf([&] { runTask(loginRepository.loginWithEmail("alice@example.com", "pw")); }),
              DomainError::sessionChanged());
    EXPECT_EQ(h.transport.requestCount(), 1u);
    EXPECT_EQ(h.storedToken(), "Other-10");
}

TEST(AuthRepository, AnUnreadableDeviceKeySendsNothing) {
    const std::pair<const char*, AuthRepositoryCall> calls[] = {
        {"login", login()}, {"reset confirmation", confirmReset}, {"device sign-in", deviceSignIn}};
    for (const auto& [name, operation] : calls) {
        const AuthRepositoryCall& call = operation;  // lambdas cannot capture a structured binding
        SCOPED_TRACE(name);
        AuthRepositoryHarness h;
        h.signIn("Old-1", "u1");
        test::ScriptedSecureStore keychain;
        keychain.failOn(test::ScriptedSecureStore::Op::Get, std::nullopt,
                        std::make_exception_ptr(SecureStoreError::unexpectedStatus(-25308)));
        DeviceIdentity identity{keychain};
        AuthRepositoryImpl repository{h.client, h.store, identity, thisComputer};
        EXPECT_EQ(authRepositoryErrorOf([&] { run(call, repository); }), DomainError::deviceIdentityUnavailable());
        EXPECT_EQ(h.transport.requestCount(), 0u);
        EXPECT_EQ(h.storedToken(), "Old-1");
    }
}

// The server refusing the device drops the session the request went out with
// (or records the reason when there was none); either refusal reaches the
// caller as deviceAlreadyRegistered.
TEST(AuthRepository, TheDeviceSignInsRefusalsEnterRecovery) {
    enum class Before { SameSession, NoSession, ReplacedInFlight };
    const std::pair<std::int64_t, DomainError> refusals[] = {{3009, DomainError::deviceAlreadyRegistered()},
                                                             {2003, DomainError::sessionExpired()}};
    for (const auto& entry : refusals) {
        const std::int64_t code = entry.first;
        const DomainError& refusal = entry.second;
        for (const Before before : {Before::SameSession, Before::NoSession, Before::ReplacedInFlight}) {
            SCOPED_TRACE("code " + std::to_string(code) + " case " + std::to_string(static_cast<int>(before)));
            AuthRepositoryHarness h;
            if (before != Before::NoSession) h.signIn("Old-1", "u1");
            test::LogCapture logs;
            auto held = h.transport.enqueueHeld(APIClientHarness::failure(code));
            auto task = h.repository.signInWithDevice();
            ASSERT_TRUE(spinUntil([&] { return held->isWaiting(); }));
            if (before == Before::ReplacedInFlight) h.signIn("Other-9", "u9");
            held->release();
            const auto error = authRepositoryErrorOf([&] { runTask(std::move(task)); });
            EXPECT_EQ(error, DomainError::deviceAlreadyRegistered()) << "both refusals read the same";

            const QString line =
                QStringLiteral("设备登录被拒（%1），进入找回").arg(QString::fromStdString(refusal.code()));
            if (before == Before::ReplacedInFlight) {
                EXPECT_EQ(h.storedToken(), "Other-9");
                EXPECT_EQ(h.store.pendingRecovery(), std::nullopt);
                EXPECT_FALSE(logs.contains(QStringLiteral("设备登录被拒")));
            } else {
                EXPECT_EQ(h.storedToken(), std::nullopt);
                EXPECT_EQ(h.store.pendingRecovery(), SessionRecoveryReason::DeviceAlreadyRegistered);
                EXPECT_TRUE(logs.contains(line));
            }
            EXPECT_TRUE(h.emitted.empty());
        }
    }

    // Any other failure leaves the store alone.
    AuthRepositoryHarness h;
    h.signIn("Old-1", "u1");
    h.transport.enqueue(APIClientHarness::envelope(3004));
    EXPECT_EQ(authRepositoryErrorOf([&] { runTask(h.repository.signInWithDevice()); }),
              DomainError::business(3004, "登录设备数已达上限"));
    EXPECT_EQ(h.storedToken(), "Old-1");
    EXPECT_EQ(h.store.pendingRecovery(), std::nullopt);
}

TEST(AuthRepository, FailuresOfLoginAndResetArePassedOnUnchanged) {
    const std::pair<const char*, AuthRepositoryCall> calls[] = {
        {"login", login()}, {"reset confirmation", confirmReset}, {"reset request", requestReset}};
    struct Failure {
        const char* name;
        std::function<void(test::ScriptedHTTPTransport&)> script;
        DomainError expected;
    };
    const Failure failures[] = {
        {"304", [](auto& t) { t.enqueueReply(304); }, DomainError::decoding()},
        {"wrong credentials", [](auto& t) { t.enqueue(APIClientHarness::envelope(3002)); },
         DomainError::business(3002, "邮箱或密码错误")},
        {"code refused", [](auto& t) { t.enqueue(APIClientHarness::envelope(3012)); },
         DomainError::business(3012, "验证码不正确或已失效")},
        {"2003 to a request without a token", [](auto& t) { t.enqueue(APIClientHarness::failure(2003)); },
         DomainError::sessionExpired()},
        {"network", [](auto& t) { t.enqueueError(TransportError(TransportError::Kind::Timeout, "timed out")); },
         DomainError::network()},
    };
    for (const auto& [name, operation] : calls) {
        const AuthRepositoryCall& call = operation;  // lambdas cannot capture a structured binding
        for (const auto& f : failures) {
            SCOPED_TRACE(std::string(name) + ": " + f.name);
            AuthRepositoryHarness h;
            h.signIn("Old-1", "u1");
            f.script(h.transport);
            EXPECT_EQ(authRepositoryErrorOf([&] { run(call, h.repository); }), f.expected);
            EXPECT_EQ(h.transport.requestCount(), 1u);
            EXPECT_EQ(h.storedToken(), "Old-1") << "nothing stored, nothing cleared";
            EXPECT_EQ(h.store.pendingRecovery(), std::nullopt);
        }
    }
}

TEST(AuthRepository, TheResetRequestNeedsNoSessionAndTakesAnyEmptyReply) {
    for (const nlohmann::json& data : {nlohmann::json(nullptr), nlohmann::json::object(), nlohmann::json("ok")}) {
        AuthRepositoryHarness h;
        h.transport.enqueue(APIClientHarness::envelope(0, data));
        runTask(h.repository.requestPasswordReset("alice@example.com"));
        EXPECT_EQ(h.transport.requestCount(), 1u);
        EXPECT_FALSE(h.store.current());
    }
}

// The start-up check: one refresh for the stored session; refused tokens are
// dropped, a refused device or account goes to the caller.
TEST(AuthRepository, TheLocalSessionCheckSortsTheRefreshsAnswer) {
    struct Case {
        const char* name;
        std::function<HTTPReply(AuthRepositoryHarness&)> reply;  // none: a transport failure
        std::variant<LocalSessionCheck, DomainError> expected;
        bool sessionKept;
        std::optional<SessionRecoveryReason> recovery;
        const char* log;  // a line written, or none
    };
    using H = APIClientHarness;
    const Case cases[] = {
        {"renewed", [](AuthRepositoryHarness& h) { return h.tokenPair("Renewed-2"); }, LocalSessionCheck::Usable, true,
         std::nullopt, "冷启动确认会话：刷新令牌仍有效，已续期"},
        {"validation", [](AuthRepositoryHarness&) { return H::envelope(1002); }, LocalSessionCheck::ExpiredDeviceValid,
         false, std::nullopt, nullptr},
        {"validation outside the table",
         [](AuthRepositoryHarness&) { return H::envelope(1999, nullptr, " 刷新令牌无效 "); },
         LocalSessionCheck::ExpiredDeviceValid, false, std::nullopt, nullptr},
        {"business", [](AuthRepositoryHarness&) { return H::envelope(3002); }, LocalSessionCheck::ExpiredDeviceValid,
         false, std::nullopt, nullptr},
        {"refresh token refused", [](AuthRepositoryHarness&) { return H::failure(2003); },
         LocalSessionCheck::ExpiredDeviceValid, false, std::nullopt,
         "冷启动确认会话：令牌已失效，设备有效（session_expired）"},
        {"unauthenticated", [](AuthRepositoryHarness&) { return H::failure(2000); },
         LocalSessionCheck::ExpiredDeviceValid, false, std::nullopt,
         "冷启动确认会话：令牌已失效，设备有效（unauthenticated）"},
        {"device revoked", [](AuthRepositoryHarness&) { return H::failure(2008, "kicked"); },
         DomainError::deviceRevoked(), false, SessionRecoveryReason::RemovedFromAccount,
         "冷启动确认会话：设备已下线或封禁（device_revoked）"},
        {"account banned", [](AuthRepositoryHarness&) { return H::failure(2009); }, DomainError::accountBanned(), false,
         std::nullopt, "冷启动确认会话：设备已下线或封禁（account_banned）"},
        {"not modified",
         [](AuthRepositoryHarness&) {
             return HTTPReply{304, {}, ""};
         },
         DomainError::decoding(), true, std::nullopt, nullptr},
        {"bad gateway",
         [](AuthRepositoryHarness&) {
             return HTTPReply{502, {}, "<html/>"};
         },
         DomainError::server(502, "服务暂时不可用，请稍后再试"), true, std::nullopt, nullptr},
        {"rate limited", [](AuthRepositoryHarness&) { return H::envelope(2011); }, DomainError::rateLimited(), true,
         std::nullopt, nullptr},
        {"network", nullptr, DomainError::network(), true, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuthRepositoryHarness h;
        h.signInToRenew("Old-1", "u1");
        test::LogCapture logs;
        if (c.reply) {
            h.transport.enqueue(c.reply(h));
        } else {
            h.transport.enqueueError(TransportError(TransportError::Kind::CannotConnect, "refused"));
        }
        std::optional<LocalSessionCheck> check;
        const auto error = authRepositoryErrorOf([&] { check = runTask(h.repository.confirmLocalSession()); });
        if (const auto* expected = std::get_if<LocalSessionCheck>(&c.expected)) {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(check, *expected);
        } else {
            EXPECT_EQ(error, std::get<DomainError>(c.expected));
        }
        EXPECT_EQ(h.transport.requestCount(), 1u);
        EXPECT_EQ(h.store.current().has_value(), c.sessionKept);
        EXPECT_EQ(h.store.pendingRecovery(), c.recovery);
        if (c.log) {
            EXPECT_TRUE(logs.contains(QString::fromUtf8(c.log)));
        } else {
            EXPECT_FALSE(logs.contains(QStringLiteral("冷启动确认会话"))) << "no line of its own";
        }
        EXPECT_TRUE(h.emitted.empty()) << "the check's refresh broadcasts nothing";
    }
}

TEST(AuthRepository, TheLocalSessionCheckTouchesOnlyTheSessionItStartedFrom) {
    AuthRepositoryHarness h;
    EXPECT_EQ(runTask(h.repository.confirmLocalSession()), LocalSessionCheck::None);
    EXPECT_EQ(h.transport.requestCount(), 0u);

    // Renewed while a sign-in stored another session: the pair is not stored, and the answer is still usable.
    h.signInToRenew("Old-1", "u1");
    auto renewed = h.transport.enqueueHeld(h.tokenPair("Renewed-2"));
    auto renewing = h.repository.confirmLocalSession();
    ASSERT_TRUE(spinUntil([&] { return renewed->isWaiting(); }));
    h.signIn("Other-9", "u9");
    renewed->release();
    EXPECT_EQ(runTask(std::move(renewing)), LocalSessionCheck::Usable);
    EXPECT_EQ(h.storedToken(), "Other-9");

    // Refused while a sign-in stored another session: nothing is cleared.
    h.signInToRenew("Old-1", "u1");
    auto refused = h.transport.enqueueHeld(APIClientHarness::envelope(1002));
    auto refusing = h.repository.confirmLocalSession();
    ASSERT_TRUE(spinUntil([&] { return refused->isWaiting(); }));
    h.signIn("Other-10", "u9");
    refused->release();
    const auto check = runTask(std::move(refusing));
    EXPECT_EQ(check, LocalSessionCheck::ExpiredDeviceValid);
    EXPECT_EQ(h.storedToken(), "Other-10");
}

TEST(AuthRepository, TheLocalSessionCheckOfAnUnreadableStoreSendsNothing) {
    AuthRepositoryHarness h;
    test::ScriptedSecureStore keychain;
    keychain.failOn(test::ScriptedSecureStore::Op::Get, std::nullopt,
                    std::make_exception_ptr(SecureStoreError::unexpectedStatus(-25308)));
    SessionStore unreadable{keychain};
    AuthRepositoryImpl repository{h.client, unreadable, h.identity, thisComputer};
    EXPECT_EQ(authRepositoryErrorOf([&] { runTask(repository.confirmLocalSession()); }),
              DomainError::deviceIdentityUnavailable());
    EXPECT_EQ(h.transport.requestCount(), 0u);
}

TEST(AuthRepository, SuccessLinesMaskTheAddressAndSecretsNeverReachTheLog) {
    AuthRepositoryHarness h;
    test::LogCapture logs;
    h.transport.enqueue(h.authResult("bob@example.org"));
    runTask(h.repository.loginWithEmail("alice@example.com", "s3cret-Passw0rd"));
    h.transport.enqueue(h.authResult(std::nullopt));
    runTask(h.repository.loginWithEmail("alice@example.com", "s3cret-Passw0rd"));
    h.transport.enqueue(h.authResult(""));
    runTask(h.repository.confirmPasswordReset("alice@example.com", "654321", "n3w-Passw0rd"));
    h.transport.enqueue(h.authResult(std::nullopt, false));
    runTask(h.repository.signInWithDevice());
    EXPECT_TRUE(logs.contains(QStringLiteral("邮箱登录成功：b***@example.org")));
    EXPECT_TRUE(logs.contains(QStringLiteral("邮箱登录成功：a***@example.com"))) << "the typed address without one";
    EXPECT_TRUE(logs.contains(QStringLiteral("邮箱重置密码成功：a***@example.com")));
    EXPECT_TRUE(logs.contains(QStringLiteral("设备登录成功：uid=u7 new=false")));

    // Failures log too: a reply that does not decode, a refused code, a refused device.
    h.transport.enqueue(APIClientHarness::envelope(0, {{"access_token", "Access-New-7"}, {"user", "Refresh-New-7"}}));
    h.transport.enqueue(APIClientHarness::envelope(3012, nullptr, "654321 n3w-Passw0rd"));
    h.transport.enqueue(APIClientHarness::envelope(3009));
    EXPECT_TRUE(
        authRepositoryErrorOf([&] { runTask(h.repository.loginWithEmail("alice@example.com", "s3cret-Passw0rd")); }));
    EXPECT_TRUE(authRepositoryErrorOf(
        [&] { runTask(h.repository.confirmPasswordReset("alice@example.com", "654321", "n3w-Passw0rd")); }));
    EXPECT_TRUE(authRepositoryErrorOf([&] { runTask(h.repository.signInWithDevice()); }));
    h.transport.enqueue(h.authResult());
    runTask(h.repository.signInWithDevice());
    h.clock.advance(721h);  // past the refresh token's expiry: the launch check asks the server
    h.transport.enqueue(APIClientHarness::envelope(1002, nullptr, "Refresh-New-7"));
    EXPECT_EQ(runTask(h.repository.confirmLocalSession()), LocalSessionCheck::ExpiredDeviceValid);

    for (const std::string& secret :
         {std::string("s3cret-Passw0rd"), std::string("n3w-Passw0rd"), std::string("654321"), h.deviceKey(),
          std::string("Access-New-7"), std::string("Refresh-New-7"), std::string("alice@example.com"),
          std::string("bob@example.org")}) {
        EXPECT_FALSE(logs.joined().contains(QString::fromStdString(secret))) << secret;
    }
}

}  // namespace
}  // namespace qiv

namespace qiv {
namespace {

// A launch asks the server nothing while the refresh token is valid, and the
// boundary (an expiry equal to now) counts as expired.
TEST(AuthRepository, TheLaunchCheckRenewsOnlyAnExpiredRefreshToken) {
    for (const auto& [left, requests] : {std::pair{1ms, 0u}, std::pair{0ms, 1u}}) {
        SCOPED_TRACE(left.count());
        AuthRepositoryHarness h;
        StoredSession s = h.session("Old-1", "u1", 1s);  // an access token that is already nearly gone
        s.refreshExpiresAt = h.clock.now() + left;
        h.store.save(s);
        h.transport.enqueue(h.tokenPair("Renewed-2"));
        EXPECT_EQ(runTask(h.repository.confirmLocalSession()), LocalSessionCheck::Usable);
        EXPECT_EQ(h.transport.requestCount(), requests);
    }
}

// A pending deletion is settled before the tokens are looked at.
TEST(AuthRepository, TheLaunchCheckSettlesAPendingDeletionFirst) {
    struct Case {
        const char* name;
        std::function<void(AuthRepositoryHarness&)> before;
        std::variant<LocalSessionCheck, DomainError> expected;
        std::size_t requests;
        std::string log;
    };
    const Case cases[] = {
        {"still inside the window: no request, the session goes on", [](AuthRepositoryHarness&) {},
         LocalSessionCheck::Usable, 0, "冷启动确认：删除结果仍无法确认，保持待确认"},
        {"another request concluded it",
         [](AuthRepositoryHarness& h) { h.store.recordDeletionResolution(AccountDeletionResolution::Deleted); },
         LocalSessionCheck::None, 0, "冷启动确认：上次删除的账号已删除"},
        {"found banned",
         [](AuthRepositoryHarness& h) { h.store.recordDeletionResolution(AccountDeletionResolution::Banned); },
         DomainError::accountBanned(), 0, ""},
        {"probed after the window: still there",
         [](AuthRepositoryHarness& h) {
             h.clock.advance(31s);
             h.transport.enqueue(h.tokenPair("Renewed-2"));
         },
         LocalSessionCheck::Usable, 1,
         "冷启动确认：删除未生效（" + DomainError::accountDeletionNotCompleted().code() + "）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AuthRepositoryHarness h;
        h.offset.update(unixMilliseconds(h.clock.now()));
        h.signIn("Old-1", "u1");
        const auto termination = h.store.beginTermination(SessionTerminationOperation::DeleteAccount);
        ASSERT_TRUE(termination);
        h.store.markTerminationAwaitingConfirmation(termination->id, h.offset.correctedNow());
        c.before(h);
        test::LogCapture logs;
        std::optional<LocalSessionCheck> check;
        const auto error = authRepositoryErrorOf([&] { check = runTask(h.repository.confirmLocalSession()); });
        if (const auto* expected = std::get_if<LocalSessionCheck>(&c.expected)) {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(check, *expected);
        } else {
            EXPECT_EQ(error, std::get<DomainError>(c.expected));
        }
        EXPECT_EQ(h.transport.requestCount(), c.requests);
        if (!c.log.empty()) EXPECT_TRUE(logs.contains(QString::fromStdString(c.log)));
    }
}

TEST(AuthRepository, RotationDropsOnlyASessionBoundToTheOldIdentity) {
    AuthRepositoryHarness h;
    const std::string before = h.identity.credentials().deviceKeyBase64();
    test::LogCapture logs;
    runTask(h.repository.rotateDeviceIdentity());
    EXPECT_NE(h.identity.credentials().deviceKeyBase64(), before);
    EXPECT_EQ(h.store.pendingRecovery(), std::nullopt);
    EXPECT_FALSE(logs.contains(QStringLiteral("设备身份已轮换，清理绑定旧设备的本地会话")));

    h.signIn("Old-1", "u1");
    runTask(h.repository.rotateDeviceIdentity());
    EXPECT_EQ(h.storedToken(), std::nullopt);
    EXPECT_EQ(h.store.pendingRecovery(), SessionRecoveryReason::DeviceAlreadyRegistered);
    EXPECT_EQ(runTask(h.repository.lastKnownAccountId()), "u1");
    EXPECT_TRUE(logs.contains(QStringLiteral("设备身份已轮换，清理绑定旧设备的本地会话")));
}

TEST(AuthRepository, StoredStateReads) {
    AuthRepositoryHarness h;
    EXPECT_FALSE(runTask(h.repository.hasSession()));
    EXPECT_EQ(runTask(h.repository.currentUserCached()), std::nullopt);
    StoredSession s = h.session("Old-1", "u1");
    s.refreshToken.clear();
    h.store.save(s);
    EXPECT_FALSE(runTask(h.repository.hasSession())) << "an empty refresh token";
    s = h.session("Old-1", "u1");
    s.refreshExpiresAt = h.clock.now();
    h.store.save(s);
    EXPECT_FALSE(runTask(h.repository.hasSession())) << "a refresh expiry equal to now";
    h.signIn("Old-1", "u1");
    EXPECT_TRUE(runTask(h.repository.hasSession()));

    EXPECT_EQ(runTask(h.repository.abandonSession(SessionRecoveryReason::TokenReused)),
              SessionRecoveryReason::TokenReused);
    EXPECT_EQ(h.storedToken(), std::nullopt);
    EXPECT_EQ(runTask(h.repository.recordPendingRecovery(SessionRecoveryReason::SignedOut)),
              SessionRecoveryReason::TokenReused)
        << "the reason already pending stays";
    EXPECT_EQ(runTask(h.repository.pendingRecovery()), SessionRecoveryReason::TokenReused);
    EXPECT_TRUE(runTask(h.repository.hasEverSignedIn()));
}

TEST(AuthRepository, LogoutRunsTheRunnerAndPassesItsFailureOn) {
    AuthRepositoryHarness h;
    h.signIn("Old-1", "u1");
    h.transport.enqueue(APIClientHarness::failure(3010));
    EXPECT_EQ(authRepositoryErrorOf([&] { runTask(h.repository.logout()); }), DomainError::emailRequiredForLogout());
    EXPECT_EQ(h.storedToken(), "Old-1");
    h.transport.enqueue(APIClientHarness::envelope(0));
    runTask(h.repository.logout());
    EXPECT_EQ(h.storedToken(), std::nullopt);
    EXPECT_EQ(h.store.pendingRecovery(), SessionRecoveryReason::SignedOut);
    EXPECT_EQ(h.transport.requests().back().url.path(), QStringLiteral("/base/app/v1/auth/logout"));
}

}  // namespace
}  // namespace qiv
