#include "DataKit/API/APIClientConfiguration.h"

#include "DomainKit/Config/TokenCarryingURL.h"

namespace qiv {

QUrl APIClientConfiguration::validatedBaseURL(std::string_view text) {
    const QString raw = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    if (raw.isEmpty()) throw InvalidBaseURLError("缺少 API_BASE_URL 配置");
    const QUrl url(raw, QUrl::StrictMode);
    checkBaseURL(url);
    return url;
}

void APIClientConfiguration::checkBaseURL(const QUrl& url) {
    const std::string shown = url.toString(QUrl::RemoveUserInfo).toStdString();
    if (!url.isValid() || url.host().isEmpty()) throw InvalidBaseURLError("API_BASE_URL 不是有效的地址：" + shown);
    if (!url.userInfo().isEmpty()) throw InvalidBaseURLError("API_BASE_URL 不能包含用户名或密码");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return;
    if (scheme == QLatin1String("http")) {
        // Plain http only to this machine: a local test backend.
        if (TokenCarryingURL::isLoopbackHost(url.host())) return;
        throw InvalidBaseURLError("API_BASE_URL 必须使用 https（仅本机地址可用 http）：" + shown);
    }
    throw InvalidBaseURLError("API_BASE_URL 必须使用 https：" + shown);
}

APIClientConfiguration APIClientConfiguration::forDataStack(QUrl baseURL, std::string appVersion, std::int64_t appBuild,
                                                            std::string osVersion, std::string acceptLanguage) {
    return APIClientConfiguration{
        .baseURL = std::move(baseURL),
        .platform = Platform::macos,
        .appVersion = std::move(appVersion),
        .appBuild = appBuild,
        .osVersion = std::move(osVersion),
        .acceptLanguage = std::move(acceptLanguage),
        .timeoutInterval = 20,
        .proactiveRefreshLeeway = 30,
        .deviceCacheTTL = 10,
        .pendingDeletionMaxAge = 86400,
    };
}

}  // namespace qiv
