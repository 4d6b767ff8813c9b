#include "DataKit/API/APIClientConfiguration.h"

#include <QtNetwork/QHostAddress>

namespace qiv {

QUrl APIClientConfiguration::validatedBaseURL(std::string_view text) {
    const QString raw = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    if (raw.isEmpty()) throw InvalidBaseURLError("缺少 API_BASE_URL 配置");
    const QUrl url(raw, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        throw InvalidBaseURLError("API_BASE_URL 不是有效的地址：" + raw.toStdString());
    }
    if (!url.userInfo().isEmpty()) throw InvalidBaseURLError("API_BASE_URL 不能包含用户名或密码");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return url;
    if (scheme == QLatin1String("http")) {
        const QString host = url.host().toLower();
        const QHostAddress address(host);
        if (host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback())) return url;
        throw InvalidBaseURLError("API_BASE_URL 必须使用 https（仅本机地址可用 http）：" + raw.toStdString());
    }
    throw InvalidBaseURLError("API_BASE_URL 必须使用 https：" + raw.toStdString());
}

}  // namespace qiv
