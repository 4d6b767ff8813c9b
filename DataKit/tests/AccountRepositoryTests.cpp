#include "APIClientTestSupport.h"

#include "DataKit/Repositories/AccountRepositoryImpl.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RunTask.h"

#include <functional>
#include <variant>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::APIClientHarness;
using test::runTask;
using AccountRepositoryKind = DomainError::Kind;

const Date created = dateFromUnixMilliseconds(1700000000123);
const Date lastActive = dateFromUnixMilliseconds(1704067200000);

nlohmann::json profileJSON(const std::string& uid, const std::string& status = "active") {
    return {{"uid", uid},
            {"display_id", "QV-" + uid},
            {"email", "alice@example.com"},
            {"email_bound", true},
            {"status", status},
            {"created_at", JSONCoding::formatDate(created)},
            {"pinned", {{"scope", "country"}, {"country_code", "JP"}}}};
}

UserProfile profileOf(const std::string& uid, UserProfile::Status status = UserProfile::Status::Active) {
    return UserProfile{uid, "QV-" + uid, "alice@example.com", true, status, created};
}

nlohmann::json deviceListJSON() {
    const auto device = [](const std::string& id, bool current) {
        return nlohmann::json{{"device_id", id},
                              {"platform", "macos"},
                              {"model", "ThinkPad X1"},
                              {"os_version", "Debian 12"},
                              {"app_version", "1.2.3"},
                              {"last_active_at", JSONCoding::formatDate(lastActive)},
                              {"created_at", JSONCoding::formatDate(created)},
                              {"is_current", current}};
    };
    return {{"devices", {device("d-1", true), device("d-2", false)}}, {"device_limit", 3}};
}

DeviceList deviceList() {
    return DeviceList{{Device{"d-1", "macos", "ThinkPad X1", "Debian 12", "1.2.3", lastActive, created, true},
                       Device{"d-2", "macos", "ThinkPad X1", "Debian 12", "1.2.3", lastActive, created, false}},
                      3};
}

std::optional<DomainError> errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const DomainError& error) {
        return error;
    }
    return std::nullopt;
}

struct Harness : APIClientHarness {
    AccountRepositoryImpl repository{client, store, DeviceMetaDTO{"ThinkPad X1", "Debian 12"}, clock};
};

// What an operation gave back: nothing, a profile or a device list.
using Result = std::variant<std::monostate, UserProfile, DeviceList>;
using Call = std::function<Result(AccountRepository&)>;

Call fetchProfile() {
    return [](AccountRepository& r) -> Result { return runTask(r.fetchProfile()); };
}
Call bindEmail(std::optional<std::string> code) {
    return [code](AccountRepository& r) -> Result {
        return runTask(r.bindEmail("alice@example.com", "s3cret-Passw0rd", code));
    };
}
Call listDevices() {
    return [](AccountRepository& r) -> Result { return runTask(r.listDevices()); };
}
Call kickDevice(std::string id) {
    return [id](AccountRepository& r) -> Result {
        runTask(r.kickDevice(id));
        return std::monostate{};
    };
}
Call sendEmailBindCode() {
    return [](AccountRepository& r) -> Result {
        runTask(r.sendEmailBindCode("alice@example.com"));
        return std::monostate{};
    };
}
Call changePassword() {
    return [](AccountRepository& r) -> Result {
        runTask(r.changePassword("old-Passw0rd", "new-Passw0rd"));
        return std::monostate{};
    };
}

// Every operation of the port: the request it sends for a signed-in session
// and what it makes of the reply.
TEST(AccountRepository, EachOperationSendsItsEndpointAndMapsTheReply) {
    struct Case {
        const char* name;
        Call call;
        nlohmann::json data;  // the reply's "data"
        const char* method;
        const char* path;  // percent-encoded, after the base address
        std::optional<std::string> body;
        Result expected;
    };
    const Case cases[] = {
        {"fetch profile", fetchProfile(), profileJSON("u1"), "GET", "/app/v1/me", std::nullopt, profileOf("u1")},
        {"bind e-mail with a code", bindEmail("123456"), profileJSON("u1"), "POST", "/app/v1/me/email",
         R"({"code":"123456","email":"alice@example.com","password":"s3cret-Passw0rd"})", profileOf("u1")},
        {"bind e-mail without a code", bindEmail(std::nullopt), profileJSON("u1", "banned"), "POST", "/app/v1/me/email",
         R"({"email":"alice@example.com","password":"s3cret-Passw0rd"})", profileOf("u1", UserProfile::Status::Banned)},
        {"list devices", listDevices(), deviceListJSON(), "GET", "/app/v1/devices", std::nullopt, deviceList()},
        {"kick a device: one lower-cased, encoded segment", kickDevice("AB/c;D"), nullptr, "DELETE",
         "/app/v1/devices/ab%2Fc%3Bd", std::nullopt, std::monostate{}},
        {"kick a device: '?' and '#' stay in the segment", kickDevice("X?y#Z"), nullptr, "DELETE",
         "/app/v1/devices/x%3Fy%23z", std::nullopt, std::monostate{}},
        {"send an e-mail bind code", sendEmailBindCode(), nullptr, "POST", "/app/v1/me/email/verify-code",
         R"({"email":"alice@example.com"})", std::monostate{}},
        {"change password", changePassword(), nullptr, "POST", "/app/v1/me/password",
         R"({"new_password":"new-Passw0rd","old_password":"old-Passw0rd"})", std::monostate{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.signIn("A1", "u1");
        h.transport.enqueue(APIClientHarness::envelope(0, c.data, "", {{"ETag", "\"ignored\""}}));

        EXPECT_EQ(c.call(h.repository), c.expected);

        ASSERT_EQ(h.transport.requestCount(), 1u);
        const HTTPRequest request = h.transport.requests().at(0);
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.url.toString(QUrl::FullyEncoded),
                  QStringLiteral("https://api.example.com/base") + QString::fromUtf8(c.path));
        EXPECT_EQ(request.body, c.body);
        // The account group: the session's token, always signed, no idempotency key.
        EXPECT_EQ(request.header("Authorization"), "Bearer A1");
        EXPECT_TRUE(request.header("X-Signature").has_value());
        EXPECT_EQ(request.header("Idempotency-Key"), std::nullopt);
        EXPECT_EQ(request.header("If-None-Match"), std::nullopt);
    }
}

TEST(AccountRepository, AFetchedOrBoundProfileIsKeptOnlyForTheStoredSessionsAccount) {
    const std::pair<const char*, Call> calls[] = {{"fetch", fetchProfile()}, {"bind", bindEmail("1")}};
    for (const auto& [name, operation] : calls) {
        const Call& call = operation;  // lambdas cannot capture a structured binding
        SCOPED_TRACE(name);
        Harness h;
        h.signIn("A1", "u1");
        h.transport.enqueue(APIClientHarness::envelope(0, profileJSON("u1")));
        EXPECT_EQ(call(h.repository), Result(profileOf("u1")));
        ASSERT_TRUE(h.store.current()->user);
        EXPECT_EQ(h.store.current()->user->uid, "u1");
        EXPECT_EQ(h.store.current()->user->displayId, "QV-u1");

        // Another account's profile goes back to the caller and nowhere else.
        h.transport.enqueue(APIClientHarness::envelope(0, profileJSON("u2")));
        EXPECT_EQ(call(h.repository), Result(profileOf("u2")));
        EXPECT_EQ(h.store.current()->user->uid, "u1");
        EXPECT_EQ(h.store.current()->accountId(), "u1");
        EXPECT_EQ(h.storedToken(), "A1");
    }
}

// Operations without a payload accept whatever "data" holds, or none.
TEST(AccountRepository, EmptyRepliesAcceptAnyData) {
    const std::pair<const char*, Call> calls[] = {
        {"kick", kickDevice("d-2")}, {"code", sendEmailBindCode()}, {"password", changePassword()}};
    const nlohmann::json payloads[] = {nullptr,
                                       nlohmann::json::object(),
                                       nlohmann::json::array({1, 2}),
                                       "text",
                                       7,
                                       nlohmann::json{{"anything", {{"nested", true}}}}};
    for (const auto& [name, operation] : calls) {
        const Call& call = operation;  // lambdas cannot capture a structured binding
        for (const auto& data : payloads) {
            SCOPED_TRACE(std::string(name) + " " + data.dump());
            Harness h;
            h.signIn("A1");
            h.transport.enqueue(APIClientHarness::envelope(0, data));
            EXPECT_EQ(call(h.repository), Result(std::monostate{}));
        }
        SCOPED_TRACE(std::string(name) + " with an explicit null");
        Harness h;
        h.signIn("A1");
        h.transport.enqueueReply(200, R"({"code":0,"msg":"","data":null})");
        EXPECT_EQ(call(h.repository), Result(std::monostate{}));
    }
}

// Failures reach the caller as the client made them; nothing is stored.
TEST(AccountRepository, FailuresArePassedOnUnchanged) {
    const std::pair<const char*, Call> calls[] = {{"fetch", fetchProfile()},     {"bind", bindEmail("1")},
                                                  {"devices", listDevices()},    {"kick", kickDevice("d-2")},
                                                  {"code", sendEmailBindCode()}, {"password", changePassword()}};
    struct Failure {
        const char* name;
        std::function<void(test::ScriptedHTTPTransport&)> script;
        DomainError expected;
    };
    const Failure failures[] = {
        {"304", [](auto& t) { t.enqueueReply(304); }, DomainError::decoding()},
        {"business code", [](auto& t) { t.enqueue(APIClientHarness::envelope(3006, nullptr, "msg")); },
         DomainError::business(3006, "不能下线当前设备")},
        {"e-mail already bound", [](auto& t) { t.enqueue(APIClientHarness::envelope(3008)); },
         DomainError::emailAlreadyBound()},
        {"network", [](auto& t) { t.enqueueError(TransportError(TransportError::Kind::CannotConnect, "refused")); },
         DomainError::network()},
        {"rate limited",
         [](auto& t) {
             t.enqueue(APIClientHarness::envelope(2011, nullptr, "", {{"Retry-After", "9"}}));
         },
         DomainError::rateLimited(9)},
    };
    for (const auto& [name, operation] : calls) {
        const Call& call = operation;  // lambdas cannot capture a structured binding
        for (const auto& f : failures) {
            SCOPED_TRACE(std::string(name) + ": " + f.name);
            Harness h;
            h.signIn("A1", "u1");
            const auto before = h.store.current();
            f.script(h.transport);
            EXPECT_EQ(errorOf([&] { call(h.repository); }), f.expected);
            EXPECT_EQ(h.transport.requestCount(), 1u) << "no retry of its own";
            EXPECT_EQ(h.store.current(), before);
        }
    }
}

TEST(AccountRepository, ASessionEndingCodeIsTheClientsToHandle) {
    Harness h;
    h.signIn("A1", "u1");
    h.transport.enqueue(APIClientHarness::failure(2008, "kicked"));
    EXPECT_EQ(errorOf([&] { runTask(h.repository.listDevices()); }), DomainError::deviceRevoked());
    EXPECT_FALSE(h.store.current());
    EXPECT_EQ(h.emitted, (std::vector{SessionInvalidationReason::DeviceRevoked}));
    EXPECT_EQ(h.store.pendingRecovery(), SessionRecoveryReason::RemovedFromAccount);
}

TEST(AccountRepository, NothingIsSentWithoutASessionOrForAnIdThatCannotBeAPathSegment) {
    Harness h;
    EXPECT_EQ(errorOf([&] { runTask(h.repository.fetchProfile()); }), DomainError::unauthenticated());
    EXPECT_EQ(h.transport.requestCount(), 0u);

    h.signIn("A1");
    for (const std::string& id : std::vector<std::string>{".", "..", "\xff\xfe"}) {
        const auto error = errorOf([&] { runTask(h.repository.kickDevice(id)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), AccountRepositoryKind::Unknown);
        EXPECT_EQ(error->detail(), "无效的请求地址：/app/v1/devices/");
    }
    EXPECT_EQ(h.transport.requestCount(), 0u);
}

TEST(AccountRepository, PasswordsAndCodesNeverReachTheLog) {
    Harness h;
    h.signIn("Access-Tok-1", "u1");
    test::LogCapture logs;
    // A reply that does not decode logs the decoder's complaint; a failed code logs its number.
    h.transport.enqueue(APIClientHarness::envelope(0, {{"uid", 5}}));
    h.transport.enqueue(APIClientHarness::envelope(3011, nullptr, "old-Passw0rd is wrong"));
    h.transport.enqueue(APIClientHarness::envelope(3012));
    h.transport.enqueueReply(502, "<html>new-Passw0rd</html>");
    EXPECT_TRUE(errorOf([&] { runTask(h.repository.bindEmail("alice@example.com", "s3cret-Passw0rd", "987654")); }));
    EXPECT_TRUE(errorOf([&] { runTask(h.repository.changePassword("old-Passw0rd", "new-Passw0rd")); }));
    EXPECT_TRUE(errorOf([&] { runTask(h.repository.bindEmail("alice@example.com", "s3cret-Passw0rd", "987654")); }));
    EXPECT_TRUE(errorOf([&] { runTask(h.repository.changePassword("old-Passw0rd", "new-Passw0rd")); }));

    EXPECT_FALSE(logs.lines().empty()) << "the failures were logged";
    for (const char* secret :
         {"s3cret-Passw0rd", "987654", "old-Passw0rd", "new-Passw0rd", "alice@example.com", "Access-Tok-1"}) {
        EXPECT_FALSE(logs.joined().contains(QString::fromUtf8(secret))) << secret;
    }
}

}  // namespace
}  // namespace qiv

namespace qiv {
namespace {

TEST(AccountRepository, DeletionBookkeepingReadsTheStore) {
    Harness h;
    EXPECT_EQ(test::runTask(h.repository.currentAccountId()), std::nullopt);
    EXPECT_FALSE(test::runTask(h.repository.hasPendingDeletion()));
    h.signIn("A1", "u1");
    EXPECT_EQ(test::runTask(h.repository.currentAccountId()), "u1");
    h.store.recordDeletionNotice(AccountDeletionNotice::Unconfirmed, std::string("u1"));
    EXPECT_EQ(test::runTask(h.repository.takeDeletionNotice()), AccountDeletionNotice::Unconfirmed);
    EXPECT_EQ(test::runTask(h.repository.takeDeletionNotice()), std::nullopt) << "handed out once";
    EXPECT_EQ(h.transport.requestCount(), 0u);
}

// The runner's two results map one to one; its failures pass on unchanged.
TEST(AccountRepository, DeletionRunsTheRunner) {
    Harness h;
    h.offset.update(unixMilliseconds(h.clock.now()));
    h.signIn("A1", "u1");
    h.transport.enqueue(APIClientHarness::failure(2009));
    EXPECT_EQ(errorOf([&] { test::runTask(h.repository.deleteAccount()); }), DomainError::accountBanned());

    h.signIn("A2", "u1");
    h.transport.enqueueError(TransportError(TransportError::Kind::Timeout, "timed out"));
    EXPECT_EQ(test::runTask(h.repository.deleteAccount()), AccountDeletionStatus::AwaitingConfirmation);
    EXPECT_TRUE(test::runTask(h.repository.hasPendingDeletion()));
    h.store.recordDeletionResolution(AccountDeletionResolution::Deleted);
    EXPECT_EQ(test::runTask(h.repository.confirmPendingDeletion()), AccountDeletionStatus::Deleted);
}

}  // namespace
}  // namespace qiv
