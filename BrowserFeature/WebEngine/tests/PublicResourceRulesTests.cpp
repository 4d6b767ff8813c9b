#include "BrowserFeature/WebEngine/PublicResourceTransfer.h"
#include "BrowserFeature/WebEngine/WebEngineDownloadDriver.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkRequest>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEngineDownloadRequest>

#include <gtest/gtest.h>

#include <map>

namespace qiv {
namespace {

constexpr std::int64_t fourGiB = std::int64_t{4} * 1024 * 1024 * 1024;

TEST(PublicResourceRules, WhichResponsesMayBeSaved) {
    struct Case {
        std::optional<int> status;
        std::int64_t length;
        std::optional<std::string> type;
        const char* kind;
        bool accepted;
    };
    const Case cases[] = {
        {200, fourGiB, "video/mp4", "video", true},
        {200, fourGiB + 1, "video/mp4", "video", false},
        {200, -1, "video/mp4", "video", true},
        {206, 10, "video/mp4", "video", true},
        {199, 10, "video/mp4", "video", false},
        {304, 10, "video/mp4", "video", false},
        {404, 10, "video/mp4", "video", false},
        {std::nullopt, 10, "video/mp4", "video", true},
        {200, 10, "application/octet-stream", "video", true},
        {200, 10, std::nullopt, "video", true},
        {200, 10, "audio/mpeg", "video", false},
        {200, 10, "image/png", "video", false},
        {200, 10, "Video/MP4", "video", true},
        {200, 10, "TEXT/HTML", "file", false},
        {200, 10, "text/html", "image", false},
        {200, 10, "application/json", "file", false},
        {200, 10, "application/json", "image", false},
        {200, 10, "application/vnd.apple.mpegurl", "file", false},
        {200, 10, "application/x-mpegURL", "video", false},
        {200, 10, "application/dash+xml", "video", false},
        {200, 10, "application/xhtml+xml", "file", false},
        {200, 10, "application/zip", "file", true},
        {200, 10, "text/plain", "file", true},
        {200, 10, "imagex/png", "image", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PublicResourceTransfer::accepts(c.status, c.length, c.type, c.kind), c.accepted)
            << c.status.value_or(-1) << " " << c.length << " " << c.type.value_or("-") << " " << c.kind;
    }
}

TEST(PublicResourceRules, WhichRedirectsMayBeFollowed) {
    struct Case {
        int count;
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {1, "http://a.example/x", "https://b.example/y.mp4", true},
        {5, "http://a.example/x", "http://a.example/y", true},
        {6, "http://a.example/x", "http://a.example/y", false},
        {1, "https://a.example/x", "http://a.example/y", false},
        {1, "https://a.example/x", "https://a.example/y", true},
        {1, "http://a.example/x", "ftp://a.example/y", false},
        {1, "http://a.example/x", "file:///etc/passwd", false},
        {1, "http://a.example/x", "http://a.example/live/index.M3U8", false},
        {1, "http://a.example/x", "http://a.example/manifest.mpd?t=1", false},
        {1, "http://a.example/x", "HTTPS://a.example/y", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PublicResourceTransfer::allowsRedirect(c.count, QUrl(c.from), QUrl(c.to)), c.allowed)
            << c.count << " " << c.from << " -> " << c.to;
    }
}

TEST(PublicResourceRules, AddressesOfAPublicPageReachOnlyPublicHosts) {
    using A = QHostAddress;
    struct Case {
        const char* url;
        QList<QHostAddress> resolved;
        bool allowed;
    };
    const Case cases[] = {
        {"https://cdn.example/a.mp4", {A("93.184.216.34")}, true},
        {"https://cdn.example/a.mp4", {A("2606:2800:220:1:248:1893:25c8:1946")}, true},
        {"https://cdn.example/a.mp4", {}, true},  // does not resolve: the request fails by itself
        {"http://127.0.0.1:8080/a.png", {}, false},
        {"http://127.1/a.png", {}, false},
        {"http://[::1]/a.png", {}, false},
        {"http://localhost/a.png", {}, false},
        {"http://LocalHost./a.png", {}, false},
        {"http://printer.local/a.png", {}, false},
        {"http://192.168.1.1/a.png", {}, false},
        {"http://10.0.0.7/a.png", {}, false},
        {"http://172.16.3.4/a.png", {}, false},
        {"http://169.254.169.254/latest", {}, false},
        {"http://[fe80::1]/a.png", {}, false},
        {"http://[fd00::5]/a.png", {}, false},
        {"http://[::ffff:127.0.0.1]/a.png", {}, false},
        // A public name that resolves here, in either family, or among others.
        {"https://rebind.example/a.png", {A("127.0.0.1")}, false},
        {"https://rebind.example/a.png", {A("::1")}, false},
        {"https://rebind.example/a.png", {A("93.184.216.34"), A("192.168.0.10")}, false},
        {"https://rebind.example/a.png", {A("fe80::1%1")}, false},
        {"https://rebind.example/a.png", {A("::ffff:10.1.2.3")}, false},
        {"https://rebind.example/a.png", {A("0.0.0.0")}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PublicResourceTransfer::reachesOnlyPublicHosts(QUrl(QString::fromUtf8(c.url)), c.resolved), c.allowed)
            << c.url << " " << (c.resolved.isEmpty() ? std::string() : c.resolved.front().toString().toStdString());
    }
}

// Sends what is addressed to a stand-in name to the local server instead, as
// if that name were a public host: the transfer itself still sees the name.
class PublicResourceTestNetwork final : public QNetworkAccessManager {
public:
    explicit PublicResourceTestNetwork(std::uint16_t port) : port_(port) {}

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoing) override {
        QNetworkRequest mapped(request);
        QUrl url = request.url();
        if (url.host() == QLatin1String("cdn.example")) {
            url.setHost(QStringLiteral("127.0.0.1"));
            url.setPort(port_);
            mapped.setUrl(url);
        }
        return QNetworkAccessManager::createRequest(operation, mapped, outgoing);
    }

private:
    std::uint16_t port_;
};

// On a public page, a resource and each redirect are checked where they go
// before they are asked for: a name that resolves to this computer or a local
// network is refused as an address of one is, and nothing reaches it.
TEST(PublicResourceTransferTest, APublicPagesResourceGoesNowhereLocalEvenThroughDNSOrARedirect) {
    test::TemporaryFolder folder;
    LocalHTTPServer server;
    const std::string body(1000, 'p');
    server.on("GET", "/file.png", [&](const ReceivedRequest&) {
        ServerReply reply;
        reply.headers = {{"Content-Type", "image/png"}};
        reply.body = body;
        return reply;
    });
    const auto redirect = [](std::string to) {
        return [to](const ReceivedRequest&) {
            ServerReply reply;
            reply.status = 302;
            reply.headers = {{"Location", to}};
            return reply;
        };
    };
    const std::string port = std::to_string(server.port());
    server.on("GET", "/to-loopback", redirect("http://127.0.0.1:" + port + "/file.png"));
    server.on("GET", "/to-localhost", redirect("http://localhost:" + port + "/file.png"));
    server.on("GET", "/to-rebound", redirect("http://rebind.example:" + port + "/file.png"));
    server.on("GET", "/to-public", redirect("http://cdn.example/file.png"));
    PublicResourceTestNetwork network(server.port());
    const std::map<QString, QList<QHostAddress>> dns{
        {QStringLiteral("cdn.example"), {QHostAddress(QStringLiteral("93.184.216.34"))}},
        {QStringLiteral("rebind.example"), {QHostAddress(QStringLiteral("127.0.0.1"))}},
    };

    struct Case {
        const char* name;
        QString url;
        bool fromLocalPage;
        PublicResourceTransfer::End end;
        std::size_t requests;
    };
    using End = PublicResourceTransfer::End;
    const Case cases[] = {
        {"public host", QStringLiteral("http://cdn.example/file.png"), false, End::Finished, 1},
        {"loopback address", server.url("/file.png").toString(), false, End::Refused, 0},
        {"a name that resolves to loopback", QStringLiteral("http://rebind.example:%1/file.png").arg(port.c_str()),
         false, End::Refused, 0},
        {"redirect to a loopback address", QStringLiteral("http://cdn.example/to-loopback"), false, End::Refused, 1},
        {"redirect to localhost", QStringLiteral("http://cdn.example/to-localhost"), false, End::Refused, 1},
        {"redirect to a name that resolves to loopback", QStringLiteral("http://cdn.example/to-rebound"), false,
         End::Refused, 1},
        {"redirect to a public host", QStringLiteral("http://cdn.example/to-public"), false, End::Finished, 2},
        {"a page on this computer", server.url("/file.png").toString(), true, End::Finished, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = server.requests().size();
        const QString file = QString::fromStdString((folder.path() / "resource").string());
        PublicResourceTransfer transfer(network, QUrl(c.url), "image", file, 0, c.fromLocalPage);
        transfer.resolve = [&dns](const QString& host, std::function<void(const QList<QHostAddress>&)> done) {
            const auto found = dns.find(host);
            done(found == dns.end() ? QList<QHostAddress>{} : found->second);
        };
        std::optional<End> ended;
        transfer.onResponse = [&](const PublicResourceTransfer::Response&) { transfer.release(); };
        transfer.onEnd = [&](End end, const std::string&) { ended = end; };
        transfer.start();
        ASSERT_TRUE(test::waitOnEvents([&] { return ended.has_value(); }, 10000));
        EXPECT_EQ(*ended, c.end);
        EXPECT_EQ(server.requests().size() - before, c.requests);
    }
}

TEST(PublicResourceRules, EngineInterruptionsHaveTheUsersWords) {
    using R = QWebEngineDownloadRequest;
    const std::pair<R::DownloadInterruptReason, const char*> cases[] = {
        {R::FileNoSpace, "磁盘空间不足"},
        {R::NetworkFailed, "网络已断开，下载失败"},
        {R::NetworkDisconnected, "网络已断开，下载失败"},
        {R::NetworkTimeout, "连接超时，下载失败"},
        // A body shorter than announced, the engine's code outside Qt's list.
        {R::DownloadInterruptReason(38), "网络已断开，下载失败"},
        {R::FileAccessDenied, "无法保存到下载位置"},
        {R::FileFailed, "无法保存到下载位置"},
        {R::ServerForbidden, "下载失败"},
        {R::UserCanceled, "下载失败"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(WebEngineDownloadDriver::reason(code), text) << code;
}

// Only the user's cancel ends a download as stopped: the engine's own cancel
// after a break it could not mend is that break, whatever reason it gives.
TEST(PublicResourceRules, AnEngineEndIsAStopOnlyWhenTheUserCancelled) {
    using R = QWebEngineDownloadRequest;
    struct Case {
        R::DownloadState state;
        R::DownloadInterruptReason reason;
        bool cancelAsked;
        std::optional<WebEngineDownloadDriver::EngineEnd> end;
    };
    using End = WebEngineDownloadDriver::EngineEnd;
    const Case cases[] = {
        {R::DownloadCancelled, R::UserCanceled, true, End{true, ""}},
        {R::DownloadCancelled, R::NoReason, true, End{true, ""}},
        {R::DownloadCancelled, R::UserCanceled, false, End{false, "网络已断开，下载失败"}},
        {R::DownloadCancelled, R::NoReason, false, End{false, "网络已断开，下载失败"}},
        {R::DownloadInterrupted, R::NetworkFailed, false, End{false, "网络已断开，下载失败"}},
        {R::DownloadInterrupted, R::NetworkTimeout, false, End{false, "连接超时，下载失败"}},
        {R::DownloadInterrupted, R::FileNoSpace, false, End{false, "磁盘空间不足"}},
        {R::DownloadInterrupted, R::FileAccessDenied, true, End{false, "无法保存到下载位置"}},
        {R::DownloadInterrupted, R::ServerForbidden, false, End{false, "下载失败"}},
        {R::DownloadInterrupted, R::UserCanceled, false, End{false, "下载失败"}},
        {R::DownloadInProgress, R::NoReason, true, std::nullopt},
        {R::DownloadRequested, R::NoReason, false, std::nullopt},
        {R::DownloadCompleted, R::NoReason, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto end = WebEngineDownloadDriver::engineEnd(c.state, c.reason, c.cancelAsked);
        SCOPED_TRACE(testing::Message() << c.state << " " << c.reason << " " << c.cancelAsked);
        ASSERT_EQ(end.has_value(), c.end.has_value());
        if (!end) continue;
        EXPECT_EQ(end->stopped, c.end->stopped);
        EXPECT_EQ(end->failure, c.end->failure);
    }
}

}  // namespace
}  // namespace qiv
