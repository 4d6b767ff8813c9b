#include "DataKit/Environment/AppBundle.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>

// Set by the build (DataKit/CMakeLists.txt) from the project's version.
#ifndef QIV_BUNDLE_IDENTIFIER
#define QIV_BUNDLE_IDENTIFIER ""
#endif
#ifndef QIV_APP_VERSION
#define QIV_APP_VERSION ""
#endif
#ifndef QIV_BUILD_NUMBER
#define QIV_BUILD_NUMBER ""
#endif
#ifndef QIV_API_BASE_URL
#define QIV_API_BASE_URL ""
#endif

namespace qiv {

std::optional<QVariant> AppBundle::infoValue(const std::string& key) const {
    const auto it = info.find(key);
    if (it == info.end()) return std::nullopt;
    return it->second;
}

AppBundle AppBundle::fromBuild() {
    AppBundle bundle;
    if (const std::string identifier = QIV_BUNDLE_IDENTIFIER; !identifier.empty()) bundle.identifier = identifier;
    bundle.info[shortVersionKey] = QString::fromUtf8(QIV_APP_VERSION);
    bundle.info[buildVersionKey] = QString::fromUtf8(QIV_BUILD_NUMBER);
    if (const QString url = QString::fromUtf8(QIV_API_BASE_URL); !url.isEmpty()) bundle.info[apiBaseURLKey] = url;
    return bundle;
}

AppBundle AppBundle::withSettingsFile(const QString& path) const {
    AppBundle bundle = *this;
    if (!QFileInfo(path).isFile()) return bundle;
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return bundle;
    const QString key = QString::fromUtf8(apiBaseURLKey);
    if (settings.contains(key)) bundle.info[apiBaseURLKey] = settings.value(key);
    return bundle;
}

QString AppBundle::settingsFilePath(const std::string& identifier) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           QString::fromStdString(identifier) + QLatin1Char('/') + QString::fromUtf8(settingsFileName);
}

AppBundle AppBundle::main() {
    const AppBundle built = fromBuild();
    return built.withSettingsFile(settingsFilePath(built.identifier.value_or(QIV_BUNDLE_IDENTIFIER)));
}

}  // namespace qiv
