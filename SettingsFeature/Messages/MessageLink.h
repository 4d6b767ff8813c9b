#pragma once

#include "CoreKit/Types.h"
#include "SettingsFeature/Messages/MessageLinkAction.h"

#include <QtCore/QString>
#include <QtCore/QTimeZone>

#include <optional>
#include <string>

class QRegularExpression;

namespace qiv {

// Turns a notice's link into what opening it does. Bare "https://" addresses
// open outside the application; "divoza://" links name a route of one or two
// lower-case parts ("home", "me", "nodes", "messages[/x]", "support[/chat]",
// "invite", "speedtest", "search?q=", "open?url="). Everything else that is
// not blank falls back to the browser destination, addresses of this computer
// or its local networks (LocalNetworkHost) too. Pure; any thread.
struct MessageLink {
    static constexpr int searchTextMaxLength = 2000;  // user-perceived characters

    // Case-sensitive: "^[a-z0-9][a-z0-9/_-]{0,120}$".
    static const QRegularExpression& routePattern();
    static const MessageLinkAction& home();

    // Nothing only for an absent or blank link.
    static std::optional<MessageLinkAction> action(const std::optional<std::string>& link);
};

// The time texts of a notice: short for the list, full for the detail, in
// the time zone given (the calendar is Gregorian). ASCII digits, no names.
struct MessageTime {
    // "刚刚" within 60 s either way, "HH:mm" the same day, "昨天" the day before,
    // "yyyy-MM-dd" in another year, else "MM-dd".
    static QString list(Date date, Date now, const QTimeZone& zone);
    // "yyyy-MM-dd HH:mm".
    static QString detail(Date date, const QTimeZone& zone);
};

}  // namespace qiv
