#include "DataKit/Environment/AppEnvironment.h"

#include "CoreKit/BuildNumber.h"
#include "DataKit/API/APIClientConfiguration.h"

#include <QtCore/QMetaType>

namespace qiv {

MissingBackendAddressError::MissingBackendAddressError()
    : std::runtime_error("应用配置缺少可用的后端地址 API_BASE_URL（须为 https 地址），无法启动") {}

AppEnvironment AppEnvironment::loadRequired(const AppBundle& bundle) {
    std::optional<AppEnvironment> environment = load(bundle);
    if (!environment) throw MissingBackendAddressError();
    return std::move(*environment);
}

std::optional<std::string> AppEnvironment::infoText(const AppBundle& bundle, const std::string& key) {
    const std::optional<QVariant> value = bundle.infoValue(key);
    if (!value || value->typeId() != QMetaType::QString) return std::nullopt;
    const QString text = value->toString().trimmed();
    if (text.isEmpty() || text.contains(QStringLiteral("$("))) return std::nullopt;
    return text.toStdString();
}

std::optional<std::int64_t> AppEnvironment::buildNumber(std::optional<std::string_view> text) {
    return BuildNumber::parse(text);
}

std::optional<AppEnvironment> AppEnvironment::load(const AppBundle& bundle) {
    const std::optional<std::string> base = infoText(bundle, AppBundle::apiBaseURLKey);
    if (!base) return std::nullopt;
    const QUrl url(QString::fromStdString(*base), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    // Compared as written: QUrl folds the scheme to lower case.
    const QString written = QString::fromStdString(*base);
    if (!written.startsWith(QStringLiteral("https:")) && !written.startsWith(QStringLiteral("http:"))) {
        return std::nullopt;
    }
    // Tokens and the device key travel to this address: the client's rule.
    try {
        APIClientConfiguration::checkBaseURL(url);
    } catch (const InvalidBaseURLError&) {
        return std::nullopt;
    }

    AppEnvironment environment;
    environment.apiBaseURL = url;
    environment.bundleIdentifier =
        bundle.identifier && !bundle.identifier->empty() ? *bundle.identifier : defaultBundleIdentifier;
    environment.versionText = infoText(bundle, AppBundle::shortVersionKey);
    environment.buildText = infoText(bundle, AppBundle::buildVersionKey);
    environment.appVersion = environment.versionText.value_or(defaultAppVersion);
    const std::optional<std::string>& build = environment.buildText;
    environment.appBuild = buildNumber(build ? std::optional<std::string_view>(*build) : std::nullopt).value_or(0);
    return environment;
}

}  // namespace qiv
