#include "AccountFeature/Presentation/AccountPresentation.h"
#include "AccountFeature/Presentation/AccountStrings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;

// 2025-03-01T00:00:00Z
const Date presentationTestNow = dateFromUnixMilliseconds(1'740'787'200'000);

Date presentationTestDate(std::int64_t unixMs) {
    return dateFromUnixMilliseconds(unixMs);
}

UserProfile presentationTestProfile(std::string uid, std::optional<std::string> displayId,
                                    std::optional<std::string> email, bool bound) {
    UserProfile profile;
    profile.uid = std::move(uid);
    profile.displayId = std::move(displayId);
    profile.email = std::move(email);
    profile.emailBound = bound;
    return profile;
}

TEST(AccountPresentationTest, LastActiveByElapsedTimeAndTheYearInTheGivenZone) {
    const QTimeZone utc = QTimeZone::utc();
    const QTimeZone east8(8 * 3600);
    const struct {
        const char* name;
        Date time;
        QTimeZone zone;
        QString expected;
    } cases[] = {
        {"in the future", presentationTestNow + 30s, utc, QStringLiteral("刚刚")},
        {"59 s", presentationTestNow - 59s, utc, QStringLiteral("刚刚")},
        {"exactly 60 s", presentationTestNow - 60s, utc, QStringLiteral("1 分钟前")},
        {"125 s", presentationTestNow - 125s, utc, QStringLiteral("2 分钟前")},
        {"exactly 3600 s", presentationTestNow - 3600s, utc, QStringLiteral("1 小时前")},
        {"7200 s", presentationTestNow - 7200s, utc, QStringLiteral("2 小时前")},
        {"6.9 days", presentationTestNow - std::chrono::milliseconds(596'160'000), utc, QStringLiteral("6 天前")},
        // 2025-02-22T00:00Z: a date of this year prints without the year.
        {"604800 s, this year", presentationTestNow - 604800s, utc, QStringLiteral("02-22")},
        {"604800 s, this year, east", presentationTestNow - 604800s, east8, QStringLiteral("02-22")},
        // 2024-12-31T23:30Z: last year in UTC, already 2025-01-01 eight hours east.
        {"last year in UTC", presentationTestDate(1'735'687'800'000), utc, QStringLiteral("2024-12-31")},
        {"this year eight hours east", presentationTestDate(1'735'687'800'000), east8, QStringLiteral("01-01")},
        // 2024-06-15T12:00Z
        {"last year", presentationTestDate(1'718'452'800'000), utc, QStringLiteral("2024-06-15")},
        {"last year, east", presentationTestDate(1'718'452'800'000), east8, QStringLiteral("2024-06-15")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccountPresentation::lastActive(c.time, presentationTestNow, c.zone), c.expected) << c.name;
    }
}

TEST(AccountPresentationTest, MaskedEmailKeepsTwoCharactersOfTheLocalPart) {
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("@x"), QStringLiteral("***@x")},
        {QStringLiteral("a@x.cn"), QStringLiteral("a***@x.cn")},
        {QStringLiteral("ab@x.cn"), QStringLiteral("ab***@x.cn")},
        {QStringLiteral("alice@x.cn"), QStringLiteral("al***@x.cn")},
        {QStringLiteral("no-at-sign"), QStringLiteral("no-at-sign")},
        {QStringLiteral("ab@c@d"), QStringLiteral("ab***@c@d")},
        // A character is what the user sees, not a code unit.
        {QStringLiteral("e\u0301bc@x"), QStringLiteral("e\u0301b***@x")},
        {QStringLiteral("王小明@x"), QStringLiteral("王小***@x")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccountPresentation::maskedEmail(c.input), c.expected) << c.input.toStdString();
}

TEST(AccountPresentationTest, DisplayNameFromTheBoundEmailElseTheIdentifiersDigits) {
    const struct {
        const char* name;
        UserProfile profile;
        QString expected;
    } cases[] = {
        {"bound e-mail", presentationTestProfile("u1", "QV1", "alice@x.cn", true), QStringLiteral("al***@x.cn")},
        {"bound, empty address", presentationTestProfile("u1", "QV1", "", true), QString()},
        {"bound without an address", presentationTestProfile("u1", "ab1c2d3", std::nullopt, true),
         QStringLiteral("Qiv 用户 c2d3")},
        {"address not bound", presentationTestProfile("u1", "ab1c2d3", "alice@x.cn", false),
         QStringLiteral("Qiv 用户 c2d3")},
        {"eight digits", presentationTestProfile("u1", "12345678", std::nullopt, false),
         QStringLiteral("Qiv 用户 5678")},
        {"digits among letters", presentationTestProfile("u1", "a1b2c3d4e", std::nullopt, false),
         QStringLiteral("Qiv 用户 1234")},
        {"two letters", presentationTestProfile("u1", "ab", std::nullopt, false), QStringLiteral("Qiv 用户 ab")},
        {"empty display id uses uid", presentationTestProfile("u-98765", "", std::nullopt, false),
         QStringLiteral("Qiv 用户 8765")},
        {"numbers in the Unicode sense", presentationTestProfile("u1", "x١٢z٣٤", std::nullopt, false),
         QStringLiteral("Qiv 用户 ١٢٣٤")},
    };
    for (const auto& c : cases) EXPECT_EQ(AccountPresentation::displayName(c.profile), c.expected) << c.name;
}

TEST(AccountPresentationTest, IdentifierLines) {
    UserProfile withId = presentationTestProfile("u1", "AB12", std::nullopt, false);
    UserProfile bound = presentationTestProfile("u1", "AB12", "alice@x.cn", true);
    UserProfile plain = presentationTestProfile("7f3a", std::nullopt, std::nullopt, false);
    // 2024-05-18T20:00Z: the 18th in UTC, the 19th eight hours east.
    plain.createdAt = presentationTestDate(1'716'062'400'000);

    EXPECT_EQ(AccountPresentation::identifier(withId), (AccountPresentation::Identifier{"Qiv ID", "AB12"}));
    EXPECT_EQ(AccountPresentation::identifier(plain), (AccountPresentation::Identifier{"账号 ID", "7f3a"}));
    EXPECT_EQ(AccountPresentation::headerIdLine(withId), QStringLiteral("Qiv ID：AB12"));
    EXPECT_EQ(AccountPresentation::headerIdLine(bound), QStringLiteral("Qiv ID：AB12  ·  alice@x.cn"));
    EXPECT_EQ(AccountPresentation::headerIdLine(plain), QStringLiteral("账号 ID：7f3a"));
    EXPECT_EQ(AccountPresentation::securityIdLine(plain, QTimeZone::utc()),
              QStringLiteral("账号 ID 7f3a · 2024-05-18 注册"));
    EXPECT_EQ(AccountPresentation::securityIdLine(plain, QTimeZone(8 * 3600)),
              QStringLiteral("账号 ID 7f3a · 2024-05-19 注册"));
}

TEST(AccountPresentationTest, MessagesForFailures) {
    const struct {
        const char* name;
        DomainError error;
        std::optional<QString> message;
    } cases[] = {
        {"session changed", DomainError::sessionChanged(), std::nullopt},
        {"unknown", DomainError::unknown("socket: broken pipe"), QStringLiteral("操作失败，请稍后重试")},
        {"configuration text unchanged", DomainError::vpnConfigurationFailed("手机 VPN 配置失败"),
         QStringLiteral("手机 VPN 配置失败")},
        {"server text, every 手机", DomainError::business(3999, "手机已绑定，换手机请解绑"),
         QStringLiteral("电脑已绑定，换电脑请解绑")},
        {"device revoked", DomainError::deviceRevoked(),
         QStringLiteral("本机已下线（账号可能已在其他设备登录），请重新登录")},
        {"identity", DomainError::deviceIdentityUnavailable(), QStringLiteral("暂时无法读取本机设备身份，请稍后重试")},
        {"deletion, device used elsewhere",
         DomainError::accountDeletionDeviceRevoked(SessionRecoveryReason::DeviceAlreadyRegistered),
         QStringLiteral("这台电脑正被其他账号使用，账号未删除")},
        {"network", DomainError::network(),
         QString::fromStdString(DomainError::network().userMessage()).replace("手机", "电脑")},
    };
    for (const auto& c : cases) EXPECT_EQ(AccountPresentation::message(c.error), c.message) << c.name;
}

TEST(AccountPresentationTest, DeviceLines) {
    const struct {
        QString platform;
        QString name;
        QString symbol;
    } platforms[] = {
        {"iOS", "iOS", "iphone"},
        {"android", "Android", "iphone"},
        {"h5", "网页", "globe"},
        {"MacOS", "macOS", "desktopcomputer"},
        {"WINDOWS", "Windows", "desktopcomputer"},
        {"Linux", "Linux", "globe"},
        {"", "", "globe"},
    };
    for (const auto& p : platforms) {
        EXPECT_EQ(AccountPresentation::platformName(p.platform), p.name) << p.platform.toStdString();
        EXPECT_EQ(AccountPresentation::platformSymbol(p.platform), p.symbol) << p.platform.toStdString();
    }

    Device device;
    device.platform = "h5";
    device.osVersion = "14.5";
    device.appVersion = "2.3.0";
    device.lastActiveAt = presentationTestNow - 3h;
    EXPECT_EQ(AccountPresentation::deviceTitle(device), QStringLiteral("网页"));
    device.model = "ThinkPad X1";
    EXPECT_EQ(AccountPresentation::deviceTitle(device), QStringLiteral("ThinkPad X1"));
    EXPECT_EQ(AccountPresentation::deviceDetail(device, presentationTestNow, QTimeZone::utc()),
              QStringLiteral("14.5 · App 2.3.0 · 最近活跃 3 小时前"));
}

TEST(AccountPresentationTest, ProfileEntriesByRawValue) {
    std::vector<QString> raw;
    for (const ProfileEntry entry : ProfileEntries::entries()) {
        raw.push_back(ProfileEntries::rawValue(entry));
        EXPECT_EQ(ProfileEntries::fromRawValue(raw.back()), entry);
    }
    EXPECT_EQ(raw, (std::vector<QString>{"devices", "security", "invite", "about"}));
    EXPECT_EQ(ProfileEntries::fromRawValue(QStringLiteral("Devices")), std::nullopt);
    EXPECT_EQ(ProfileEntries::fromRawValue(QStringLiteral(" devices")), std::nullopt);
}

TEST(AccountStringsTest, ComposedTexts) {
    const struct {
        const char* name;
        QString actual;
        QString expected;
    } cases[] = {
        {"resend 59", AccountStrings::resetResendCountdown(59), QStringLiteral("重新发送（59）")},
        {"resend 1", AccountStrings::resetResendCountdown(1), QStringLiteral("重新发送（1）")},
        {"deletion 5", AccountStrings::a07Countdown(5), QStringLiteral("确认删除（5）")},
        {"devices, no limit", AccountStrings::entryDevicesSubtitle(std::nullopt), QStringLiteral("当前登录设备")},
        {"devices, 1", AccountStrings::entryDevicesSubtitle(1), QStringLiteral("当前登录设备 · 同一时间 1 台")},
        {"devices, 0", AccountStrings::entryDevicesSubtitle(0), QStringLiteral("当前登录设备 · 同一时间 1 台")},
        {"devices, 3", AccountStrings::entryDevicesSubtitle(3), QStringLiteral("当前登录设备 · 最多同时 3 台")},
        {"rule, 1", AccountStrings::devicesRule(1),
         QStringLiteral("一个账号同一时间只在一台设备登录，在其他设备登录会让本机下线。")},
        {"rule, 0", AccountStrings::devicesRule(0),
         QStringLiteral("一个账号同一时间只在一台设备登录，在其他设备登录会让本机下线。")},
        {"rule, 2", AccountStrings::devicesRule(2),
         QStringLiteral(
             "一个账号最多同时在 2 台设备登录；超过上限时，最久没用的设备会自动下线（连着 VPN 也算在用）。")},
        {"summary", AccountStrings::devicesSummaryCount(5), QStringLiteral(" / 5 台")},
        {"empty display id", AccountStrings::displayIdLine(QString()), QStringLiteral("Qiv ID：")},
        {"about", AccountStrings::entryAboutSubtitle(QStringLiteral("2.3.0")), QStringLiteral("v2.3.0")},
        {"registered", AccountStrings::registeredOn(QStringLiteral("2024-05-18")), QStringLiteral("2024-05-18 注册")},
        {"detail, empty", AccountStrings::deviceDetail({}, {}, {}), QStringLiteral(" · App  · 最近活跃 ")},
        {"delete failed, empty", AccountStrings::deleteFailed(QString()), QStringLiteral("删除失败：")},
        {"revocation, device used elsewhere",
         AccountStrings::revocationMessage(SessionRecoveryReason::DeviceAlreadyRegistered),
         QStringLiteral("这台电脑正被其他账号使用")},
        {"recovery subtitle, signed out", AccountStrings::recoverySubtitle(SessionRecoveryReason::SignedOut),
         QStringLiteral("可使用绑定的邮箱重新登录，或以新账号继续使用")},
        {"shared text", AccountStrings::emailUnboundDetail(), AccountStrings::bindEmailSubtitle()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

}  // namespace
}  // namespace qiv
