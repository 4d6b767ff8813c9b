#include "CoreKit/Log.h"

#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(Log, MaskEmail) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "***"},
        {"no-at-sign", "***"},
        {"@example.com", "***"},
        {"a@example.com", "a***@example.com"},
        {"alice@example.com", "a***@example.com"},  // the local part's length is not revealed
        {"al@ice@example.com", "a***@ice@example.com"},
        {"\U0001F600x@mail.cn", "\U0001F600***@mail.cn"},  // first character is whole, not a byte
        {"张三@例子.中国", "张***@例子.中国"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Log::maskEmail(input), expected) << input;
}

TEST(Log, Mask) {
    EXPECT_EQ(Log::mask("abc", 2, 1), "***");
    EXPECT_EQ(Log::mask("abcdef", 2, 1), "ab\u2026f");
    EXPECT_EQ(Log::mask("abcdef", 2, 0), "ab\u2026");
    EXPECT_EQ(Log::mask("", 0, 0), "");
    EXPECT_EQ(Log::mask("中文字符测试", 1, 1), "中\u2026试");
    EXPECT_EQ(Log::mask("e\u0301e\u0301", 1, 1), "**") << "counted in user-perceived characters";
}

TEST(Log, CategoriesLiveUnderTheSubsystemAndAreShared) {
    EXPECT_STREQ(Log::network().categoryName(), "com.veltrasso.client.network");
    EXPECT_STREQ(Log::storage().categoryName(), "com.veltrasso.client.storage");
    EXPECT_EQ(&Log::logger("sysext"), &Log::logger("sysext"));
    EXPECT_STREQ(Log::logger("sysext").categoryName(), "com.veltrasso.client.sysext");

    test::LogCapture logs;
    qCInfo(Log::auth()).noquote()
        << QStringLiteral("邮箱登录成功：%1").arg(QString::fromStdString(Log::maskEmail("bob@x.io")));
    qCInfo(Log::auth()).noquote() << QStringLiteral("解码失败：%1").arg(Log::redact(QStringLiteral("token=abc")));
    const auto lines = logs.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].category, QStringLiteral("com.veltrasso.client.auth"));
    EXPECT_EQ(lines[0].text, QStringLiteral("邮箱登录成功：b***@x.io"));
    EXPECT_FALSE(logs.contains(QStringLiteral("token=abc")));
}

}  // namespace
}  // namespace qiv
