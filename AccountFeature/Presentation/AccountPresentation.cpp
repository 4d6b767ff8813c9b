#include "AccountFeature/Presentation/AccountPresentation.h"

#include "AccountFeature/Presentation/AccountDisplayText.h"
#include "AccountFeature/Presentation/AccountStrings.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <QtCore/QTextBoundaryFinder>

#include <chrono>

namespace qiv {
namespace {

// The server's code for "registration is closed".
constexpr std::int64_t registrationClosedCode = 3003;

// The text cut into user-perceived characters.
QStringList graphemes(const QString& text) {
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start) parts.push_back(text.mid(start, end - start));
        start = end;
    }
    return parts;
}

QString lastOf(const QStringList& parts, qsizetype count) {
    return parts.mid(std::max<qsizetype>(0, parts.size() - count)).join(QString());
}

bool isNumeric(const QString& grapheme) {
    return !grapheme.isEmpty() && QChar::isNumber(grapheme.toUcs4().front());
}

bool isPresent(const std::optional<std::string>& text) {
    return text && !text->empty();
}

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

QDateTime inZone(Date time, const QTimeZone& timeZone) {
    return QDateTime::fromMSecsSinceEpoch(unixMilliseconds(time), timeZone);
}

}  // namespace

QString ProfileEntries::rawValue(ProfileEntry entry) {
    switch (entry) {
        case ProfileEntry::Devices: return QStringLiteral("devices");
        case ProfileEntry::Security: return QStringLiteral("security");
        case ProfileEntry::Invite: return QStringLiteral("invite");
        case ProfileEntry::About: return QStringLiteral("about");
    }
    return {};
}

std::optional<ProfileEntry> ProfileEntries::fromRawValue(const QString& text) {
    for (const ProfileEntry entry : allCases) {
        if (rawValue(entry) == text) return entry;
    }
    return std::nullopt;
}

QString AccountPresentation::userMessage(const DomainError& error) {
    switch (error.kind()) {
        case DomainError::Kind::AccountDeletionDeviceRevoked:
            if (error.recoveryReason() == SessionRecoveryReason::DeviceAlreadyRegistered) {
                return QStringLiteral("这台电脑正被其他账号使用，账号未删除");
            }
            break;
        case DomainError::Kind::DeviceRevoked:
            return QStringLiteral("本机已下线（账号可能已在其他设备登录），请重新登录");
        case DomainError::Kind::DeviceIdentityUnavailable:
            return QStringLiteral("暂时无法读取本机设备身份，请稍后重试");
        default: break;
    }
    return accountDisplayText(error.userMessage());
}

std::optional<QString> AccountPresentation::message(const DomainError& error) {
    switch (error.kind()) {
        case DomainError::Kind::VpnConfigurationFailed: return fromUtf8(error.detail());
        case DomainError::Kind::Unknown: return AccountStrings::genericFailure();
        case DomainError::Kind::SessionChanged: return std::nullopt;
        default: return userMessage(error);
    }
}

AccountPresentation::StartupFailure AccountPresentation::startupFailure(const DomainError& error) {
    switch (error.kind()) {
        case DomainError::Kind::Network:
            return {AccountStrings::startupNetworkTitle(), AccountStrings::networkFailure()};
        case DomainError::Kind::UpgradeRequired:
            return {AccountStrings::upgradeTitle(), AccountStrings::upgradeMessage()};
        case DomainError::Kind::DeviceIdentityUnavailable:
            return {AccountStrings::startupDeviceIdentityTitle(), AccountStrings::startupDeviceIdentityMessage()};
        case DomainError::Kind::RateLimited: return {AccountStrings::startupRateLimitedTitle(), userMessage(error)};
        case DomainError::Kind::Business:
            if (error.serverCode() == registrationClosedCode) {
                // Shown exactly as the server sent it.
                return {AccountStrings::startupRegisterClosedTitle(), QString::fromStdString(error.message())};
            }
            break;
        default: break;
    }
    return {AccountStrings::startupFailedTitle(), userMessage(error)};
}

QString AccountPresentation::maskedEmail(const QString& email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at < 0) return email;
    return graphemes(email.left(at)).mid(0, 2).join(QString()) + QStringLiteral("***") + email.mid(at);
}

QString AccountPresentation::displayName(const UserProfile& profile) {
    if (profile.emailBound && profile.email) return maskedEmail(fromUtf8(*profile.email));
    const QStringList id = graphemes(fromUtf8(isPresent(profile.displayId) ? *profile.displayId : profile.uid));
    QStringList digits;
    for (const QString& character : id) {
        if (isNumeric(character)) digits.push_back(character);
    }
    const QString kept = digits.size() >= 4 ? lastOf(digits, 4) : lastOf(id, 4);
    return QStringLiteral("Qiv 用户 ") + kept;
}

AccountPresentation::Identifier AccountPresentation::identifier(const UserProfile& profile) {
    if (isPresent(profile.displayId)) return {QStringLiteral("Qiv ID"), fromUtf8(*profile.displayId)};
    return {AccountStrings::accountIdLabel(), fromUtf8(profile.uid)};
}

QString AccountPresentation::headerIdLine(const UserProfile& profile) {
    const Identifier id = identifier(profile);
    QString line = id.label + QStringLiteral("：") + id.value;
    if (profile.emailBound && profile.email) line += QStringLiteral("  ·  ") + fromUtf8(*profile.email);
    return line;
}

QString AccountPresentation::securityIdLine(const UserProfile& profile, const QTimeZone& timeZone) {
    const Identifier id = identifier(profile);
    return id.label + QLatin1Char(' ') + id.value + QStringLiteral(" · ") +
           AccountStrings::registeredOn(calendarDate(profile.createdAt, timeZone));
}

QString AccountPresentation::devicesEntrySubtitle(std::optional<std::int64_t> deviceLimit) {
    return AccountStrings::entryDevicesSubtitle(deviceLimit);
}

QString AccountPresentation::platformName(const QString& platform) {
    const QString word = platform.toLower();
    if (word == QStringLiteral("ios")) return QStringLiteral("iOS");
    if (word == QStringLiteral("android")) return QStringLiteral("Android");
    if (word == QStringLiteral("h5")) return QStringLiteral("网页");
    if (word == QStringLiteral("macos")) return QStringLiteral("macOS");
    if (word == QStringLiteral("windows")) return QStringLiteral("Windows");
    return platform;
}

QString AccountPresentation::platformSymbol(const QString& platform) {
    const QString word = platform.toLower();
    if (word == QStringLiteral("ios") || word == QStringLiteral("android")) return QStringLiteral("iphone");
    if (word == QStringLiteral("macos") || word == QStringLiteral("windows")) return QStringLiteral("desktopcomputer");
    return QStringLiteral("globe");
}

QString AccountPresentation::deviceTitle(const Device& device) {
    if (!device.model.empty()) return fromUtf8(device.model);
    return platformName(fromUtf8(device.platform));
}

QString AccountPresentation::deviceDetail(const Device& device, Date now, const QTimeZone& timeZone) {
    return AccountStrings::deviceDetail(fromUtf8(device.osVersion), fromUtf8(device.appVersion),
                                        lastActive(device.lastActiveAt, now, timeZone));
}

QString AccountPresentation::lastActive(Date time, Date now, const QTimeZone& timeZone) {
    const double elapsed = std::chrono::duration<double>(now - time).count();
    const auto whole = [&](double unit) { return QString::number(static_cast<long long>(elapsed / unit)); };
    if (elapsed < 60) return QStringLiteral("刚刚");
    if (elapsed < 3600) return whole(60) + QStringLiteral(" 分钟前");
    if (elapsed < 86400) return whole(3600) + QStringLiteral(" 小时前");
    if (elapsed < 604800) return whole(86400) + QStringLiteral(" 天前");
    const QDateTime then = inZone(time, timeZone);
    const bool thisYear = then.date().year() == inZone(now, timeZone).date().year();
    // Qt's format patterns are not localised, and QDateTime is Gregorian.
    return then.toString(thisYear ? QStringLiteral("MM-dd") : QStringLiteral("yyyy-MM-dd"));
}

QString AccountPresentation::calendarDate(Date time, const QTimeZone& timeZone) {
    return inZone(time, timeZone).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace qiv
