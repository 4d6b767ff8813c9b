#include "APIClientTestSupport.h"
#include "LocalBackendHarness.h"

#include "DataKit/API/Endpoints/OperationsEndpoints.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::APIClientFixture;
using test::APIClientHarness;
using test::errorKindOf;
using test::runTask;
using APIClientRoadKind = DomainError::Kind;

// --- The base address is checked when the client is made ---------------------------------

TEST(APIClientConstruction, RefusesABaseAddressThatIsNotHttps) {
    APIClientHarness h;
    const auto make = [&h](const char* base) {
        APIClientConfiguration configuration = APIClientHarness::configuration();
        configuration.baseURL = QUrl(QString::fromUtf8(base));
        APIClient client{configuration, h.transport, h.store, h.identity, h.offset, h.events};
    };
    for (const char* refused : {"http://api.example.com", "http://10.0.0.1:8080", "http://127.0.0.2",
                                "ftp://api.example.com", "https://user:pw@api.example.com", "", "not a url"}) {
        EXPECT_THROW(make(refused), InvalidBaseURLError) << refused;
    }
    for (const char* accepted :
         {"https://api.example.com/base/", "http://127.0.0.1:8080", "http://[::1]:80", "http://localhost:9000"}) {
        EXPECT_NO_THROW(make(accepted)) << accepted;
    }
    EXPECT_EQ(h.transport.requestCount(), 0u);
}

// --- A path value is sent exactly as encoded, or refused ------------------------------------

using APIClientPathValues = test::LocalBackendTest;

TEST_F(APIClientPathValues, ArriveExactlyAsEncodedOrAreRefused) {
    server.onAnyRequest(
        [](const test::ReceivedRequest&) { return test::ServerReply{200, {}, R"({"code":0,"data":{"read":true}})", {}, {}, {}}; });
    // The network stack would drop each of these segments when a fixed one follows.
    const std::pair<const char*, const char*> vanishingValues[] = {
        {".1", ".1"}, {".a", ".a"}, {".\xC3\xA9", ".%C3%A9"}, {".-", ".-"}};
    for (const auto& [vanishing, encoded] : vanishingValues) {
        try {
            runTask(client.send(APIEndpoints::readOperationsNotice(vanishing, "k1")));
            ADD_FAILURE() << "sent " << vanishing;
        } catch (const DomainError& error) {
            EXPECT_EQ(error.kind(), APIClientRoadKind::Unknown) << vanishing;
            EXPECT_EQ(error.detail(), std::string("无效的请求地址：/app/v1/operations/notices/") + encoded + "/read");
        }
    }
    EXPECT_EQ(server.requestCount(), 0u) << "nothing is sent for a path the network stack would change";

    const std::pair<const char*, const char*> kept[] = {
        {"n.1", "/app/v1/operations/notices/n.1/read"},
        {"..1", "/app/v1/operations/notices/..1/read"},
        {".ab", "/app/v1/operations/notices/.ab/read"},
        {"a b/c", "/app/v1/operations/notices/a%20b%2Fc/read"},
    };
    for (const auto& [value, path] : kept) {
        EXPECT_TRUE(runTask(client.send(APIEndpoints::readOperationsNotice(value, "k1"))).read);
        EXPECT_EQ(server.requests().back().path, path) << value;
    }
    expectSigned(server.requests());
}

// --- A reply from the exit-IP host speaks for no session --------------------------------------

struct APIClientForeignHost : APIClientFixture {
    static TestEndpoint exitIP() {
        TestEndpoint endpoint = testEndpoint();
        endpoint.description.path = "/app/v1/tunnel/exit-ip";
        endpoint.call.hostOverride = "exit.example.com";
        return endpoint;
    }
};

TEST_F(APIClientForeignHost, NeverSetsTheClock) {
    signIn("A1");
    transport.enqueue(ok("u1", {{"X-Server-Time", "1704067299000"}}));
    runTask(client.send(profile(exitIP())));
    EXPECT_FALSE(offset.hasSample());
    EXPECT_EQ(transport.requests().back().url.scheme(), QStringLiteral("https"));
}

TEST_F(APIClientForeignHost, NeverRefreshesClearsOrReportsTheSession) {
    struct Case {
        std::int64_t code;
        APIClientRoadKind error;
    };
    const Case cases[] = {
        {2001, APIClientRoadKind::SessionExpired},  {2000, APIClientRoadKind::Unauthenticated},
        {2003, APIClientRoadKind::SessionExpired},  {2008, APIClientRoadKind::DeviceRevoked},
        {2009, APIClientRoadKind::AccountBanned},   {2006, APIClientRoadKind::Server},
        {2012, APIClientRoadKind::UpgradeRequired},
    };
    for (const auto& c : cases) {
        signIn("A1");
        const std::size_t before = transport.requestCount();
        transport.enqueue(failure(c.code, "kicked"));
        EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile(exitIP()))); }), c.error) << c.code;
        EXPECT_EQ(transport.requestCount(), before + 1) << c.code << ": no refresh, no resend";
        EXPECT_EQ(storedToken(), "A1") << c.code;
        EXPECT_FALSE(store.pendingRecovery()) << c.code;
    }
    EXPECT_TRUE(emitted.empty());
}

TEST_F(APIClientForeignHost, NeverConcludesAPendingDeletion) {
    signIn("A1");
    const auto termination = store.beginTermination(SessionTerminationOperation::DeleteAccount);
    ASSERT_TRUE(termination);
    store.markTerminationAwaitingConfirmation(termination->id, clock.now());
    offset.update(unixMilliseconds(clock.now()));
    clock.advance(31s);
    transport.enqueue(ok());
    runTask(client.send(profile(exitIP())));
    EXPECT_TRUE(store.pendingDeletion()) << "a signed success from another host is no evidence";
    transport.enqueue(failure(2003));
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile(exitIP()))); }), APIClientRoadKind::SessionExpired);
    EXPECT_TRUE(store.pendingDeletion());
    EXPECT_EQ(storedToken(), "A1");
}

// Even against a local plain-http backend, the exit-IP host is reached over https.
TEST(APIClientForeignHostScheme, IsAlwaysHttps) {
    APIClientHarness h;
    APIClientConfiguration configuration = APIClientHarness::configuration();
    configuration.baseURL = QUrl(QStringLiteral("http://127.0.0.1:8080"));
    APIClient client{configuration, h.transport, h.store, h.identity, h.offset, h.events};
    h.signIn("A1");
    h.transport.enqueue(APIClientHarness::ok());
    runTask(client.send(APIClientHarness::profile(APIClientForeignHost::exitIP())));
    EXPECT_EQ(h.transport.requests().back().url.toString().toStdString(),
              "https://exit.example.com/app/v1/tunnel/exit-ip");
}

}  // namespace
}  // namespace qiv
