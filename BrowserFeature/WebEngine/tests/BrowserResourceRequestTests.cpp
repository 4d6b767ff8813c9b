#include "BrowserFeature/WebEngine/BrowserResourceRequest.h"

#include <gmock/gmock.h>

namespace qiv::test {
namespace {

const QString nonce = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

QString request(const QString& query) { return QStringLiteral("qiv-resource://download?") + query; }
QString items(const QString& url, const QString& kind = QStringLiteral("file"), const QString& sent = nonce) {
    return request(QStringLiteral("nonce=%1&url=%2&kind=%3").arg(sent, QString::fromLatin1(QUrl::toPercentEncoding(url)), kind));
}

struct Case {
    const char* name;
    QString text;
    std::optional<QString> expected;  // the address to download, none when refused
};

TEST(BrowserResourceRequestTest, AcceptsOnlyWellFormedRequestsForTheDocumentsNonce) {
    const QString file = QStringLiteral("https://example.com/files/a.pdf");
    const QString longPath = QStringLiteral("http://example.com/") + QString(8192 - 19, QLatin1Char('a'));
    const QString tooLong = longPath + QLatin1Char('a');
    const auto wide = [](int count) { return QStringLiteral("http://example.com/") + QString(count, QChar(0x4f60)); };
    const Case cases[] = {
        {"valid file", items(file), file},
        {"items in another order", request(QStringLiteral("kind=video&url=http%3A%2F%2Fexample.com%2Fv.mp4&nonce=") + nonce),
         QStringLiteral("http://example.com/v.mp4")},
        {"a plus is a form-encoded space", request(QStringLiteral("nonce=%1&url=https%3A%2F%2Fexample.com%2Fa+b.pdf&kind=file").arg(nonce)), std::nullopt},
        {"four items", items(file) + QStringLiteral("&x=1"), std::nullopt},
        {"two items", request(QStringLiteral("nonce=%1&url=x").arg(nonce)), std::nullopt},
        {"repeated name", request(QStringLiteral("nonce=%1&nonce=%1&kind=file").arg(nonce)), std::nullopt},
        {"nonce in another case", items(file, QStringLiteral("file"), nonce.toLower()), std::nullopt},
        {"another nonce", items(file, QStringLiteral("file"), QStringLiteral("X")), std::nullopt},
        {"host in capitals", QStringLiteral("qiv-resource://Download?") + items(file).section(QLatin1Char('?'), 1), std::nullopt},
        {"scheme in capitals", QStringLiteral("QIV-resource://download?") + items(file).section(QLatin1Char('?'), 1), std::nullopt},
        {"a path", QStringLiteral("qiv-resource://download/x?") + items(file).section(QLatin1Char('?'), 1), std::nullopt},
        {"a user", QStringLiteral("qiv-resource://me@download?") + items(file).section(QLatin1Char('?'), 1), std::nullopt},
        {"unknown kind", items(file, QStringLiteral("page")), std::nullopt},
        {"kind in capitals", items(file, QStringLiteral("FILE")), std::nullopt},
        {"8192 characters", items(longPath), longPath},
        {"8193 characters", items(tooLong), std::nullopt},
        {"a space", items(QStringLiteral("https://example.com/a b.pdf")), std::nullopt},
        {"a tab", items(QStringLiteral("https://example.com/a\tb.pdf")), std::nullopt},
        {"a delete", items(QStringLiteral("https://example.com/a") + QChar(0x7f) + QStringLiteral("b.pdf")), std::nullopt},
        {"ftp", items(QStringLiteral("ftp://example.com/a.pdf")), std::nullopt},
        {"scheme in capitals inside", items(QStringLiteral("HTTPS://example.com/a.pdf")), std::nullopt},
        {"no host", items(QStringLiteral("https:///a.pdf")), std::nullopt},
        {"user information", items(QStringLiteral("https://me:pw@example.com/a.pdf")), std::nullopt},
        {"empty user part", items(QStringLiteral("https://@example.com/a.pdf")), std::nullopt},
        {"playlist in capitals", items(QStringLiteral("https://example.com/live/INDEX.M3U8"), QStringLiteral("video")), std::nullopt},
        {"dash manifest", items(QStringLiteral("https://example.com/a.mpd"), QStringLiteral("video")), std::nullopt},
        // Each of these characters takes nine once escaped: the address fits,
        // the whole text does not.
        {"whole text within 32768", items(wide(3000)), wide(3000)},
        {"whole text beyond 32768", items(wide(8000)), std::nullopt},
        {"not our scheme", QStringLiteral("https://download?") + items(file).section(QLatin1Char('?'), 1), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = BrowserResourceRequest::parse(c.text, nonce);
        if (c.expected) {
            ASSERT_TRUE(parsed.has_value()) << c.name;
            EXPECT_EQ(parsed->url, QUrl(*c.expected)) << c.name;
        } else {
            EXPECT_FALSE(parsed.has_value()) << c.name << ": " << (parsed ? parsed->url.toString().toStdString() : "");
        }
    }
}

TEST(BrowserResourceRequestTest, NeedsBothTheTextAndTheNonceAndKeepsTheKind) {
    const QString text = items(QStringLiteral("https://example.com/a.mp3"), QStringLiteral("audio"));
    EXPECT_FALSE(BrowserResourceRequest::parse(std::nullopt, nonce));
    EXPECT_FALSE(BrowserResourceRequest::parse(text, std::nullopt));
    const auto parsed = BrowserResourceRequest::parse(text, nonce);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, QStringLiteral("audio"));
}

}  // namespace
}  // namespace qiv::test
