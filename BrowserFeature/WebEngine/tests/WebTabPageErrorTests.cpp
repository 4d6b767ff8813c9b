#include "BrowserFeature/WebEngine/QivWebView.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"

#include <gmock/gmock.h>

namespace qiv {
namespace {

const QUrl failing("https://example.com/a");

struct ReasonCase {
    int code;
    const char* text;
};

class WebTabPageReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(WebTabPageReasonTest, MapsTheEngineCodeToItsText) {
    const auto error = WebTabPage::pageError(QWebEngineLoadingInfo::ConnectionErrorDomain, GetParam().code, failing);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, BrowserPageError::loadFailed(GetParam().text, failing));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WebTabPageReasonTest,
    ::testing::Values(ReasonCase{-29, "该网页需要安全连接"}, ReasonCase{-106, "网络连接失败，请检查网络后重试"},
                      ReasonCase{-105, "找不到该网站的服务器"}, ReasonCase{-137, "找不到该网站的服务器"},
                      ReasonCase{-101, "网络连接已中断"}, ReasonCase{-100, "网络连接已中断"},
                      ReasonCase{-102, "无法连接到该网站的服务器"}, ReasonCase{-109, "无法连接到该网站的服务器"},
                      ReasonCase{-7, "连接超时，请稍后重试"}, ReasonCase{-118, "连接超时，请稍后重试"},
                      ReasonCase{-2, "网页暂时无法打开，请稍后重试"}, ReasonCase{-310, "网页暂时无法打开，请稍后重试"}));

TEST(WebTabPageErrorTest, AbortedAndBlockedLoadsAreNoPageError) {
    EXPECT_FALSE(WebTabPage::pageError(QWebEngineLoadingInfo::InternalErrorDomain, -3, failing));
    EXPECT_FALSE(WebTabPage::pageError(QWebEngineLoadingInfo::ConnectionErrorDomain, -20, failing));
    EXPECT_FALSE(WebTabPage::pageError(QWebEngineLoadingInfo::NoErrorDomain, 0, failing));
}

TEST(WebTabPageErrorTest, CertificateAndHandshakeFailuresAreCertificateErrors) {
    for (const auto& [domain, code] : {std::pair{QWebEngineLoadingInfo::CertificateErrorDomain, -202},
                                       std::pair{QWebEngineLoadingInfo::ConnectionErrorDomain, -201},
                                       std::pair{QWebEngineLoadingInfo::ConnectionErrorDomain, -107}})
        EXPECT_EQ(WebTabPage::pageError(domain, code, failing), BrowserPageError::certificate(failing)) << code;
}

TEST(WebTabPageErrorTest, AnHTTPStatusIsNoPageErrorButABrokenHTTPAnswerIs) {
    // The site's own 404 or 500 page is shown; a status is no network code either.
    for (const int status : {400, 404, 500, 503})
        EXPECT_FALSE(WebTabPage::pageError(QWebEngineLoadingInfo::HttpStatusCodeDomain, status, failing)) << status;
    // Too many redirects: no page came.
    EXPECT_EQ(WebTabPage::pageError(QWebEngineLoadingInfo::HttpErrorDomain, -310, failing),
              BrowserPageError::loadFailed("网页暂时无法打开，请稍后重试", failing));
}

struct FindKeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<BrowserFindCommand> command;
};

TEST(QivWebViewTest, FindShortcutsBecomeFindCommands) {
    const FindKeyCase cases[] = {
        {Qt::Key_F, Qt::ControlModifier, BrowserFindCommand::Show},
        {Qt::Key_G, Qt::ControlModifier, BrowserFindCommand::Next},
        {Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, BrowserFindCommand::Previous},
        {Qt::Key_Escape, Qt::NoModifier, BrowserFindCommand::Hide},
        {Qt::Key_F, Qt::NoModifier, std::nullopt},
        {Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, std::nullopt},
        {Qt::Key_Escape, Qt::ShiftModifier, std::nullopt},
        // The keypad flag does not change the shortcut.
        {Qt::Key_G, Qt::ControlModifier | Qt::KeypadModifier, BrowserFindCommand::Next},
    };
    for (const auto& c : cases) EXPECT_EQ(QivWebView::findCommand(c.key, c.modifiers), c.command) << c.key;
}

}  // namespace
}  // namespace qiv
