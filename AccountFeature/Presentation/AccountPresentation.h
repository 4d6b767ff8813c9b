#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Account/Device.h"
#include "DomainKit/Account/UserProfile.h"
#include "DomainKit/DomainError.h"

#include <QtCore/QString>
#include <QtCore/QTimeZone>

#include <array>
#include <cstdint>
#include <optional>

namespace qiv {

// The entry cards of the profile page, in the order it lays them out.
enum class ProfileEntry {
    Devices,
    Security,
    Invite,
    About,
};

struct ProfileEntries {
    static constexpr std::array<ProfileEntry, 4> allCases{ProfileEntry::Devices, ProfileEntry::Security,
                                                          ProfileEntry::Invite, ProfileEntry::About};
    // What the profile page lays out.
    static std::array<ProfileEntry, 4> entries() { return allCases; }
    static QString rawValue(ProfileEntry entry);
    // Exactly the four raw values, case-sensitive.
    static std::optional<ProfileEntry> fromRawValue(const QString& text);
};

// Display texts the account screens derive from the account domain's values.
// Pure: no state, no configuration, no failure. Whatever formats a time takes
// the current time and the time zone, so it reads the same on every machine.
struct AccountPresentation {
    struct StartupFailure {
        QString title;
        QString message;
        bool operator==(const StartupFailure&) const = default;
    };
    struct Identifier {
        QString label;
        QString value;
        bool operator==(const Identifier&) const = default;
    };

    // The error's message for the account pages: the backend's "手机" reads
    // "电脑" here, and a few failures have wording of their own.
    static QString userMessage(const DomainError& error);
    // What the account centre shows for a failure; none for one overtaken by
    // a change of account. A configuration failure's text is ours and shown
    // as it is; an unknown failure's text is not for the user.
    static std::optional<QString> message(const DomainError& error);
    // The title, by the kind of failure, and the message of a failed first sign-in.
    static StartupFailure startupFailure(const DomainError& error);

    static QString displayName(const UserProfile& profile);
    static QString maskedEmail(const QString& email);
    static Identifier identifier(const UserProfile& profile);
    static QString headerIdLine(const UserProfile& profile);
    static QString securityIdLine(const UserProfile& profile, const QTimeZone& timeZone);
    // The profile carries no device limit here (it comes with the device
    // list), so the caller passes the one it knows.
    static QString devicesEntrySubtitle(std::optional<std::int64_t> deviceLimit);

    static QString platformName(const QString& platform);
    // The name of the symbol the design kit draws for the platform.
    static QString platformSymbol(const QString& platform);
    static QString deviceTitle(const Device& device);
    static QString deviceDetail(const Device& device, Date now, const QTimeZone& timeZone);
    static QString lastActive(Date time, Date now, const QTimeZone& timeZone);
    // "yyyy-MM-dd" in the Gregorian calendar of the given zone.
    static QString calendarDate(Date time, const QTimeZone& timeZone);
};

}  // namespace qiv
