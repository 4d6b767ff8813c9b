#include "DataKit/API/RequestSigner.h"

#include "CoreKit/Base64.h"
#include "TestSupport/RunTask.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <set>

namespace qiv {
namespace {

// The bytes 0x00, 0x01, ..., 0x1f.
Bytes sequenceKey() {
    Bytes key(32);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    return key;
}

constexpr const char* emptySHA256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(RequestSigner, GetWithoutBodyMatchesAnIndependentlyComputedSignature) {
    const RequestSigner signer;
    const std::string nonce = "00112233445566778899aabbccddeeff";
    EXPECT_EQ(RequestSigner::stringToSign("GET", "/app/v1/tunnel/exit-ip", 1700000000123, nonce, emptySHA256),
              std::string("GET\n/app/v1/tunnel/exit-ip\n1700000000123\n") + nonce + "\n" + emptySHA256);
    // Expected value from the command line:
    //   printf 'GET\n/app/v1/tunnel/exit-ip\n1700000000123\n00112233445566778899aabbccddeeff\ne3b0...b855' |
    //     openssl dgst -sha256 -mac HMAC -macopt hexkey:000102...1e1f
    const auto headers = signer.sign("GET", "/app/v1/tunnel/exit-ip", "", sequenceKey(), 1700000000123, nonce);
    EXPECT_EQ(headers,
              (RequestSigner::SignatureHeaders{"1700000000123", nonce,
                                               "6a24f0d84846ac5a6535fd2f131852a19cfae2b798611b58beaa64957facb189"}));
}

TEST(RequestSigner, LowerCaseMethodWithBodyAndQueryMatchesAnIndependentlyComputedSignature) {
    const std::string body = R"({"refresh_token":"r"})";
    // printf '%s' '{"refresh_token":"r"}' | openssl dgst -sha256
    EXPECT_EQ(RequestSigner::bodyHash(body), "cda2c95cb0c65d85ecf7afd21f2c484387e8f62ca31e9bb86da53561f915bc9e");
    const QUrl url(QStringLiteral("https://api.example.com:8443/app/v1/nodes/a%20b?z=1&a=%E4%B8%AD#frag"));
    const std::string target = RequestSigner::pathAndQuery(url);
    EXPECT_EQ(target, "/app/v1/nodes/a%20b?z=1&a=%E4%B8%AD");
    // printf
    // 'POST\n/app/v1/nodes/a%%20b?z=1&a=%%E4%%B8%%AD\n1700000000123\nffeeddccbbaa99887766554433221100\ncda2...bc9e' |
    //   openssl dgst -sha256 -mac HMAC -macopt hexkey:000102...1e1f
    const auto headers =
        RequestSigner().sign("post", target, body, sequenceKey(), 1700000000123, "ffeeddccbbaa99887766554433221100");
    EXPECT_EQ(headers.signature, "477972e7895229634daf4736a5916703921ead712a19c4821fe49c9b8b0839bd");
    EXPECT_EQ(headers.timestamp, "1700000000123");
}

TEST(RequestSigner, TimestampIsPlainDecimal) {
    const auto text = [](std::int64_t ms) { return RequestSigner::stringToSign("delete", "/", ms, "n", "h"); };
    EXPECT_EQ(text(0), "DELETE\n/\n0\nn\nh");
    EXPECT_EQ(text(-5), "DELETE\n/\n-5\nn\nh");
    EXPECT_EQ(RequestSigner().sign("GET", "/", "", sequenceKey(), 42, "n").timestamp, "42");
}

TEST(RequestSigner, PathAndQueryKeepTheURLsEncodingAndOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://h.example/app/v1/tunnel/exit-ip", "/app/v1/tunnel/exit-ip"},
        {"https://h.example", "/"},
        {"https://h.example?x=1", "/?x=1"},
        {"https://h.example/p?", "/p"},  // a bare "?" adds nothing
        {"https://h.example/p?b=2&a=1&b=0", "/p?b=2&a=1&b=0"},
        {"https://h.example/p?x=a+b&y=%2B&z=%3D%26&w=%2f", "/p?x=a+b&y=%2B&z=%3D%26&w=%2F"},
        {"https://h.example/a%2fb/c%3Bd?q", "/a%2Fb/c%3Bd?q"},
        {"https://h.example/p;v=1?x=1;y=2", "/p;v=1?x=1;y=2"},
        {"https://h.example/a b/中?k=中 v", "/a%20b/%E4%B8%AD?k=%E4%B8%AD%20v"},
        {"https://h.example/p?x=1#frag", "/p?x=1"},
        {"https://h.example/p#frag?x=1", "/p"},
        {"https://user:pw@h.example:8443/p?x=1", "/p?x=1"},
        {"https://h.example/a//b?x", "/a//b?x"},
        {"https://h.example/a/../b/./c?x", "/b/c?x"},  // as the request line carries it
        {"/relative/p?x=1", "/relative/p?x=1"},        // never resolved against a base
        {"http://[::1/p?x=1", "/p"},                   // cannot be split: the path alone
        {"", "/"},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(RequestSigner::pathAndQuery(QUrl(QString::fromUtf8(url))), expected) << url;
    }
}

// What the signer signs is what the server reads on the request line.
TEST(RequestSigner, PathAndQueryIsTheRequestTargetTheNetworkStackSends) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] { received += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);

    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    const char* paths[] = {
        "",
        "/app/v1/tunnel/exit-ip",
        "/app/v1/nodes/a%20b?z=1&a=%E4%B8%AD",
        "/p?b=2&a=1&b=0",
        "/p?x=a+b&y=%2B&z=%3D%26&w=%2f&v=%7e",
        "/a%2fb/c%3Bd/%41?q=%zz",
        "/a b/中?k=中 v&[x]={y}|",
        "/a/../b/./c//d?x#frag",
        "/p;v=1?x=1;y=2",
    };
    for (const char* path : paths) {
        received.clear();
        const QUrl url(base + QString::fromUtf8(path));
        QNetworkReply* reply = manager.get(QNetworkRequest(url));
        ASSERT_TRUE(test::spinUntil([&] { return received.contains("\r\n"); })) << path;
        reply->abort();
        reply->deleteLater();
        const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
        ASSERT_EQ(requestLine.size(), 3) << received.constData();
        EXPECT_EQ(RequestSigner::pathAndQuery(url), requestLine[1].toStdString()) << path;
    }
}

TEST(RequestSigner, NoncesAreFreshLowercaseHexSoEqualRequestsSignDifferently) {
    std::set<std::string> nonces;
    for (int i = 0; i < 50; ++i) {
        const std::string nonce = RequestSigner::makeNonce();
        EXPECT_EQ(nonce.size(), 32u);
        EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos) << nonce;
        nonces.insert(nonce);
    }
    EXPECT_EQ(nonces.size(), 50u);

    const RequestSigner signer;
    const auto first = signer.sign("GET", "/p", "", sequenceKey(), 1700000000000, RequestSigner::makeNonce());
    const auto second = signer.sign("GET", "/p", "", sequenceKey(), 1700000000000, RequestSigner::makeNonce());
    EXPECT_NE(first.signature, second.signature);
}

TEST(RequestSigner, AnyKeyLengthSigns) {
    const auto empty = RequestSigner::signature("x", {});
    const auto longKey = RequestSigner::signature("x", Bytes(200, 7));
    EXPECT_EQ(empty.size(), 64u);
    EXPECT_EQ(longKey.size(), 64u);
    EXPECT_NE(empty, longKey);
}

TEST(RequestSigner, DecodeDeviceKey) {
    const std::string encoded = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";  // the bytes 0x00 ... 0x1f
    const std::pair<std::string, std::optional<Bytes>> cases[] = {
        {encoded, sequenceKey()},
        {encoded + "\n", sequenceKey()},
        {" \t" + encoded + "\r\n", sequenceKey()},
        {encoded + "\u3000", sequenceKey()},                               // ideographic space is white space too
        {"AAECAwQFBgcICQoLDA0O\nDxAREhMUFRYXGBkaGxwdHh8=", std::nullopt},  // nothing tolerated inside
        {"AAECAwQFBgcICQoLDA0O*xAREhMUFRYXGBkaGxwdHh8=", std::nullopt},
        {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8", std::nullopt},   // padding missing
        {"AAECAwQFBgcICQoLDA0O-_AREhMUFRYXGBkaGxwdHh8=", std::nullopt},  // URL alphabet is not standard
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(RequestSigner::decodeDeviceKey(text), expected) << text;
}

}  // namespace
}  // namespace qiv
