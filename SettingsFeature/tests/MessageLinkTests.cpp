#include "SettingsFeature/Messages/MessageLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace qiv {
namespace {

struct MessageLinkTestCase {
    const char* name;
    std::optional<std::string> link;
    std::optional<MessageLinkAction> expected;
};

MessageLinkAction messageLinkTestFrame(DesignFrame frame) {
    return MessageLinkAction::frame(frame);
}

MessageLinkAction messageLinkTestInput(const char* text) {
    return MessageLinkAction::browserInput(QString::fromUtf8(text));
}

TEST(MessageLinkTest, ResolvesEachLinkToItsAction) {
    const MessageLinkAction home = MessageLink::home();
    const std::string letters112(112, 'a');
    const std::string words2000(2000, 'x');
    const MessageLinkTestCase cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"blank", " \n\t ", std::nullopt},
        {"capital scheme, spaces round it", " DIVOZA://home ", home},
        {"home is the browser destination", "divoza://home", MessageLinkAction::sidebar(SidebarDestination::Browser)},
        {"home ignores its query", "divoza://home?x=1", home},
        {"me", "divoza://me", messageLinkTestFrame(DesignFrame::M21)},
        {"me with a trailing slash", "divoza://me/", messageLinkTestFrame(DesignFrame::M21)},
        {"empty host: the path takes its place", "divoza:///nodes", messageLinkTestFrame(DesignFrame::M03)},
        {"nodes", "divoza://nodes", messageLinkTestFrame(DesignFrame::M03)},
        {"nodes with a sub-part", "divoza://nodes/x", home},
        {"me with a sub-part", "divoza://me/x", home},
        {"invite", "divoza://invite", messageLinkTestFrame(DesignFrame::M22)},
        {"invite with a sub-part", "divoza://invite/x", home},
        {"speedtest", "divoza://speedtest", messageLinkTestFrame(DesignFrame::M31)},
        {"messages", "divoza://messages", messageLinkTestFrame(DesignFrame::M15)},
        {"messages with one part", "divoza://messages/n-1", messageLinkTestFrame(DesignFrame::M15)},
        {"messages with two parts", "divoza://messages/a/b", home},
        {"capital route (QUrl would lower-case the host)", "divoza://Messages", home},
        {"messages route of 121 characters", "divoza://messages/" + letters112, messageLinkTestFrame(DesignFrame::M15)},
        {"messages route of 122 characters", "divoza://messages/" + letters112 + "a", home},
        {"support", "divoza://support", messageLinkTestFrame(DesignFrame::M16)},
        {"support chat", "divoza://support/chat", messageLinkTestFrame(DesignFrame::M16)},
        {"support other", "divoza://support/faq", home},
        {"unknown route", "divoza://wallet", home},
        {"leading dash", "divoza://-home", home},
        {"no slashes", "divoza:home", home},
        {"http is not opened outside", "http://x.com", home},
        {"other scheme", "qiv://vpn/provinces", home},
        {"plain text", "hello", home},
        {"https opens outside, case kept", "https://Example.com/Path?A=1",
         MessageLinkAction::external(QUrl(QStringLiteral("https://Example.com/Path?A=1")))},
        {"https without a host", "https://", home},
        {"https with a user", "https://user:pw@example.com/", home},
        {"https with a space inside", "https://exa mple.com/", home},
        {"https too long", "https://example.com/" + std::string(2048, 'a'), home},
        {"search word", "divoza://search?q=hello", messageLinkTestInput("hello")},
        {"search keeps a plus", "divoza://search?q=a+b", messageLinkTestInput("a+b")},
        {"search decodes escapes", "divoza://search?q=%E4%BD%A0%E5%A5%BD", messageLinkTestInput("你好")},
        {"search of spaces", "divoza://search?q=%20%20", home},
        {"search without q", "divoza://search", home},
        {"search with Q", "divoza://search?Q=hello", home},
        {"search q without a value", "divoza://search?q&q=hello", home},
        {"search with a sub-part", "divoza://search/x?q=hello", home},
        {"search of a host name", "divoza://search?q=example.com", messageLinkTestInput("https://example.com")},
        {"search of 2000 characters", "divoza://search?q=" + words2000,
         MessageLinkAction::browserInput(QString::fromStdString(words2000))},
        {"search of 2001 characters", "divoza://search?q=" + words2000 + "x", home},
        {"open uses the first url", "divoza://open?url=https%3A%2F%2Fa.example%2F&url=https%3A%2F%2Fb.example%2F",
         messageLinkTestInput("https://a.example/")},
        {"open http", "divoza://open?url=http%3A%2F%2Fa.example%2Fp", messageLinkTestInput("http://a.example/p")},
        {"open with credentials", "divoza://open?url=https%3A%2F%2Fu%3Ap%40a.example%2F", home},
        {"open without a host", "divoza://open?url=https%3A%2F%2F", home},
        {"open without url", "divoza://open", home},
    };
    for (const MessageLinkTestCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<MessageLinkAction> action = MessageLink::action(test.link);
        ASSERT_EQ(action.has_value(), test.expected.has_value());
        if (!action) continue;
        EXPECT_EQ(static_cast<int>(action->kind()), static_cast<int>(test.expected->kind()));
        EXPECT_TRUE(*action == *test.expected)
            << action->text().toStdString() << " " << action->url().toString().toStdString();
    }
}

// A notice never sends the user to this computer or a local network: such
// links fall back to the browser destination like every other refused address.
TEST(MessageLinkTest, LocalNetworkAddressesAreRefused) {
    const MessageLinkAction home = MessageLink::home();
    const char* const refused[] = {
        "https://127.0.0.1:631/",
        "https://192.168.1.1/admin",
        "https://10.0.0.1/",
        "https://172.16.5.4/",
        "https://169.254.169.254/latest/meta-data/",
        "https://0.0.0.0:8080/",
        "https://[::1]/",
        "https://[fe80::1]/",
        "https://[fd00::5]/",
        "https://localhost/",
        "https://printer.local/",
        "https://2130706433/",
        "https://0x7f.1/",
        "divoza://open?url=http%3A%2F%2F127.0.0.1%3A8080%2F",
        "divoza://open?url=https%3A%2F%2F192.168.0.1%2F",
        "divoza://open?url=http%3A%2F%2F%5B%3A%3A1%5D%2F",
        "divoza://search?q=127.0.0.1%3A8080",
        "divoza://search?q=localhost%3A3000",
        "divoza://search?q=http%3A%2F%2F10.1.2.3%2F",
    };
    for (const char* link : refused) {
        SCOPED_TRACE(link);
        const std::optional<MessageLinkAction> action = MessageLink::action(std::string(link));
        ASSERT_TRUE(action.has_value());
        EXPECT_TRUE(*action == home) << action->text().toStdString() << " " << action->url().toString().toStdString();
    }
    // Public neighbours of those blocks still open.
    EXPECT_TRUE(*MessageLink::action(std::string("https://172.32.0.1/")) ==
                MessageLinkAction::external(QUrl(QStringLiteral("https://172.32.0.1/"))));
    EXPECT_TRUE(*MessageLink::action(std::string("divoza://open?url=https%3A%2F%2F8.8.8.8%2F")) ==
                messageLinkTestInput("https://8.8.8.8/"));
}

TEST(MessageLinkTest, ActionsAreEqualOnlyInTheSameCaseWithEqualPayloads) {
    const QUrl url(QStringLiteral("https://a.example/"));
    EXPECT_EQ(MessageLinkAction::external(url),
              MessageLinkAction::external(QUrl(QStringLiteral("https://a.example/"))));
    EXPECT_EQ(MessageLinkAction::sidebar(SidebarDestination::Browser), MessageLink::home());
    EXPECT_NE(MessageLinkAction::browserInput(QStringLiteral("https://a.example/")), MessageLinkAction::external(url));
    EXPECT_NE(MessageLinkAction::frame(DesignFrame::M03), MessageLinkAction::frame(DesignFrame::M15));
}

struct MessageTimeTestCase {
    const char* name;
    const char* date;
    const char* now;
    const char* expected;
};

Date messageTimeTestAt(const char* isoWithOffset) {
    const QDateTime parsed = QDateTime::fromString(QString::fromLatin1(isoWithOffset), Qt::ISODate);
    EXPECT_TRUE(parsed.isValid()) << isoWithOffset;
    return Date(std::chrono::milliseconds(parsed.toMSecsSinceEpoch()));
}

TEST(MessageTimeTest, ListTextsAroundMidnightAndTheYearsEndInTheGivenZone) {
    // Shanghai is UTC+8 all year.
    const QTimeZone shanghai(QByteArrayLiteral("Asia/Shanghai"));
    ASSERT_TRUE(shanghai.isValid());
    const MessageTimeTestCase cases[] = {
        {"59 s before", "2025-03-05T09:06:01+08:00", "2025-03-05T09:07:00+08:00", "刚刚"},
        {"59 s after", "2025-03-05T09:07:59+08:00", "2025-03-05T09:07:00+08:00", "刚刚"},
        {"exactly 60 s before", "2025-03-05T09:06:00+08:00", "2025-03-05T09:07:00+08:00", "09:06"},
        {"just before midnight, now just after", "2025-03-04T23:59:40+08:00", "2025-03-05T00:00:10+08:00", "刚刚"},
        {"an hour before midnight", "2025-03-04T23:00:00+08:00", "2025-03-05T00:00:10+08:00", "昨天"},
        {"two days before", "2025-03-03T12:00:00+08:00", "2025-03-05T12:00:00+08:00", "03-03"},
        {"31 December seen on 1 January", "2024-12-31T08:00:00+08:00", "2025-01-01T10:00:00+08:00", "昨天"},
        {"30 December seen on 1 January", "2024-12-30T08:00:00+08:00", "2025-01-01T10:00:00+08:00", "2024-12-30"},
        {"two days ahead", "2025-03-07T12:00:00+08:00", "2025-03-05T12:00:00+08:00", "03-07"},
        {"later the same day", "2025-03-05T18:30:00+08:00", "2025-03-05T12:00:00+08:00", "18:30"},
        {"next year", "2026-01-02T12:00:00+08:00", "2025-12-30T12:00:00+08:00", "2026-01-02"},
    };
    for (const MessageTimeTestCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(MessageTime::list(messageTimeTestAt(test.date), messageTimeTestAt(test.now), shanghai).toStdString(),
                  test.expected);
    }
}

TEST(MessageTimeTest, DayAndHourFollowTheZone) {
    // 16:30 UTC on 4 March is 00:30 on 5 March in Shanghai.
    const Date date = messageTimeTestAt("2025-03-04T16:30:00Z");
    const Date now = messageTimeTestAt("2025-03-04T17:30:00Z");
    EXPECT_EQ(MessageTime::list(date, now, QTimeZone(QByteArrayLiteral("Asia/Shanghai"))), QStringLiteral("00:30"));
    EXPECT_EQ(MessageTime::list(date, now, QTimeZone::utc()), QStringLiteral("16:30"));
    // With now at 00:10 Shanghai (16:10 UTC), 23:50 Shanghai the day before is 昨天 there, the same day in UTC.
    EXPECT_EQ(MessageTime::list(messageTimeTestAt("2025-03-04T15:50:00Z"), messageTimeTestAt("2025-03-04T16:10:00Z"),
                                QTimeZone(QByteArrayLiteral("Asia/Shanghai"))),
              QStringLiteral("昨天"));
    EXPECT_EQ(MessageTime::list(messageTimeTestAt("2025-03-04T15:50:00Z"), messageTimeTestAt("2025-03-04T16:10:00Z"),
                                QTimeZone::utc()),
              QStringLiteral("15:50"));
    EXPECT_EQ(MessageTime::detail(messageTimeTestAt("2025-03-05T09:07:00+08:00"),
                                  QTimeZone(QByteArrayLiteral("Asia/Shanghai"))),
              QStringLiteral("2025-03-05 09:07"));
}

}  // namespace
}  // namespace qiv
