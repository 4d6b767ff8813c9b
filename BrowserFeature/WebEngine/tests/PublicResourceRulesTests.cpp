#include "BrowserFeature/WebEngine/PublicResourceTransfer.h"
#include "BrowserFeature/WebEngine/WebEngineDownloadDriver.h"

#include <QtWebEngineCore/QWebEngineDownloadRequest>

#include <gtest/gtest.h>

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

TEST(PublicResourceRules, EngineInterruptionsHaveTheUsersWords) {
    using R = QWebEngineDownloadRequest;
    const std::pair<R::DownloadInterruptReason, const char*> cases[] = {
        {R::FileNoSpace, "磁盘空间不足"},
        {R::NetworkFailed, "网络已断开，下载失败"},
        {R::NetworkDisconnected, "网络已断开，下载失败"},
        {R::NetworkTimeout, "连接超时，下载失败"},
        {R::FileAccessDenied, "无法保存到下载位置"},
        {R::FileFailed, "无法保存到下载位置"},
        {R::ServerForbidden, "下载失败"},
        {R::UserCanceled, "下载失败"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(WebEngineDownloadDriver::reason(code), text) << code;
}

}  // namespace
}  // namespace qiv
