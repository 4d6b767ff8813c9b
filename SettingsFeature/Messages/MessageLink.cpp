#include "SettingsFeature/Messages/MessageLink.h"

#include "CoreKit/Unicode.h"
#include "DomainKit/Browser/ResolveBrowserInputUseCase.h"
#include "DomainKit/Config/LocalNetworkHost.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <chrono>
#include <cstdlib>
#include <string_view>

namespace qiv {
namespace {

constexpr std::string_view messageLinkHTTPS = "https://";
constexpr std::string_view messageLinkScheme = "divoza://";

std::optional<QUrl> messageLinkValidated(const std::optional<std::string>& text) {
    RemoteURLValidation checked = ValidateRemoteURLUseCase{}(
        text ? std::optional<std::string_view>(*text) : std::nullopt, RemoteURLPurpose::Navigate);
    // A notice may not send the user's browser or desktop to this computer or
    // its local network (a router's admin page, a printer, a local service).
    if (checked.url && LocalNetworkHost::isLocal(*checked.url)) return std::nullopt;
    return checked.url;
}

QString messageLinkAbsoluteText(const QUrl& url) {
    return QString::fromUtf8(url.toEncoded());
}

// The host exactly as written (QUrl lower-cases it): the authority after the
// scheme without its user part and port, percent escapes decoded.
QString messageLinkOriginalHost(const std::string& text) {
    std::string_view rest = std::string_view(text).substr(messageLinkScheme.size());
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        rest = rest.substr(0, rest.find(']') == std::string_view::npos ? rest.size() : rest.find(']') + 1);
    } else if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        rest = rest.substr(0, colon);
    }
    return QUrl::fromPercentEncoding(QByteArray(rest.data(), static_cast<qsizetype>(rest.size())));
}

// The first item of that exact name; nothing without a value ("=").
// "+" stays a plus sign.
std::optional<std::string> messageLinkQueryItem(const QUrl& url, QStringView name) {
    if (!url.hasQuery()) return std::nullopt;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QStringView item : QStringView(query).split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        const QStringView itemName = equals < 0 ? item : item.left(equals);
        if (QUrl::fromPercentEncoding(itemName.toUtf8()) != name) continue;
        if (equals < 0) return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()).toStdString();
    }
    return std::nullopt;
}

MessageLinkAction messageLinkSearch(const QUrl& url) {
    const std::optional<std::string> value = messageLinkQueryItem(url, u"q");
    if (!value) return MessageLink::home();
    const std::string text = unicode::trimWhitespace(*value);
    if (text.empty() || unicode::graphemeCount(text) > MessageLink::searchTextMaxLength) return MessageLink::home();
    const BrowserInputResolution resolved = ResolveBrowserInputUseCase{}.resolveInput(text);
    switch (resolved.kind()) {
        case BrowserInputResolution::Kind::OpenURL: {
            const std::optional<QUrl> checked =
                messageLinkValidated(QString::fromUtf8(resolved.url().toEncoded()).toStdString());
            return checked ? MessageLinkAction::browserInput(messageLinkAbsoluteText(*checked)) : MessageLink::home();
        }
        case BrowserInputResolution::Kind::Search: return MessageLinkAction::browserInput(QString::fromStdString(text));
        case BrowserInputResolution::Kind::Empty: return MessageLink::home();
    }
    return MessageLink::home();
}

MessageLinkAction messageLinkOpen(const QUrl& url) {
    const std::optional<QUrl> checked = messageLinkValidated(messageLinkQueryItem(url, u"url"));
    return checked ? MessageLinkAction::browserInput(messageLinkAbsoluteText(*checked)) : MessageLink::home();
}

MessageLinkAction messageLinkRoute(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid()) return MessageLink::home();

    QStringList parts;
    parts.append(messageLinkOriginalHost(text));
    parts.append(url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts));
    parts.removeAll(QString());
    if (parts.isEmpty() || parts.size() > 2) return MessageLink::home();
    if (!MessageLink::routePattern().match(parts.join(u'/')).hasMatch()) return MessageLink::home();

    const QString& host = parts.front();
    const std::optional<QString> sub = parts.size() == 2 ? std::optional<QString>(parts.back()) : std::nullopt;
    if (host == u"messages") return MessageLinkAction::frame(DesignFrame::M15);
    if (host == u"support") {
        return !sub || *sub == u"chat" ? MessageLinkAction::frame(DesignFrame::M16) : MessageLink::home();
    }
    if (sub) return MessageLink::home();
    if (host == u"home") return MessageLinkAction::sidebar(SidebarDestination::Browser);
    if (host == u"me") return MessageLinkAction::frame(DesignFrame::M21);
    if (host == u"nodes") return MessageLinkAction::frame(DesignFrame::M03);
    if (host == u"invite") return MessageLinkAction::frame(DesignFrame::M22);
    if (host == u"speedtest") return MessageLinkAction::frame(DesignFrame::M31);
    if (host == u"search") return messageLinkSearch(url);
    if (host == u"open") return messageLinkOpen(url);
    return MessageLink::home();
}

bool messageLinkStartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

QString messageTimeFormat(Date date, const QTimeZone& zone, const QString& pattern) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, zone).toString(pattern);
}

QDateTime messageTimeIn(Date date, const QTimeZone& zone) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

}  // namespace

const QRegularExpression& MessageLink::routePattern() {
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9/_-]{0,120}$"));
    return pattern;
}

const MessageLinkAction& MessageLink::home() {
    static const MessageLinkAction fallback = MessageLinkAction::sidebar(SidebarDestination::Browser);
    return fallback;
}

std::optional<MessageLinkAction> MessageLink::action(const std::optional<std::string>& link) {
    if (!link) return std::nullopt;
    const std::string text = unicode::trimWhitespace(*link);
    if (text.empty()) return std::nullopt;
    const std::string lower = unicode::lowercased(text);
    if (messageLinkStartsWith(lower, messageLinkHTTPS)) {
        const std::optional<QUrl> checked = messageLinkValidated(text);
        return checked ? MessageLinkAction::external(*checked) : home();
    }
    if (!messageLinkStartsWith(lower, messageLinkScheme)) return home();
    return messageLinkRoute(text);
}

QString MessageTime::list(Date date, Date now, const QTimeZone& zone) {
    if (std::chrono::abs(date - now) < std::chrono::seconds(60)) return QStringLiteral("刚刚");
    const QDateTime local = messageTimeIn(date, zone);
    const QDateTime current = messageTimeIn(now, zone);
    if (local.date() == current.date()) return messageTimeFormat(date, zone, QStringLiteral("HH:mm"));
    const QDateTime dayBefore = current.addDays(-1);
    if (dayBefore.isValid() && local.date() == dayBefore.date()) return QStringLiteral("昨天");
    if (local.date().year() != current.date().year()) {
        return messageTimeFormat(date, zone, QStringLiteral("yyyy-MM-dd"));
    }
    return messageTimeFormat(date, zone, QStringLiteral("MM-dd"));
}

QString MessageTime::detail(Date date, const QTimeZone& zone) {
    return messageTimeFormat(date, zone, QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace qiv
