#include "BrowserFeature/WebEngine/Storage/WebEngineStorage.h"

#include "CoreKit/AtomicFile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

namespace qiv {

namespace {

// Removes `base` and its "-<32 hex>" siblings, except `inUse`.
void removeStorageSiblings(const QString& base, const QString& inUse) {
    const QFileInfo info(base);
    const QRegularExpression sibling(
        QStringLiteral("^%1-[0-9a-f]{32}$").arg(QRegularExpression::escape(info.fileName())));
    QDir parent = info.dir();
    for (const QString& name : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString path = parent.filePath(name);
        if (path == inUse) continue;
        if (name == info.fileName() || sibling.match(name).hasMatch()) QDir(path).removeRecursively();
    }
}

}  // namespace

WebEngineStorageFolders WebEngineStorageFolders::standard() {
    return {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/WebEngine"),
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/WebEngine")};
}

WebEngineStorageFolders WebEngineStorageFolders::withSuffix(const QString& suffix) const {
    return {data + suffix, cache + suffix};
}

std::filesystem::path WebEngineStorageFolders::markerPath() const {
    return std::filesystem::path((data + QStringLiteral(".current")).toStdString());
}

QString WebEngineStorageFolders::currentSuffix() const {
    const auto text = AtomicFile::read(markerPath(), 64);
    static const QRegularExpression form(QStringLiteral("^-[0-9a-f]{32}$"));
    const QString suffix = text ? QString::fromStdString(*text).trimmed() : QString();
    return form.match(suffix).hasMatch() ? suffix : QString();
}

WebEngineStorageFolders WebEngineStorageFolders::sweepLeftovers() const {
    if (data.isEmpty()) return *this;
    const QString suffix = currentSuffix();
    const WebEngineStorageFolders inUse = withSuffix(suffix);
    // Storage renewed in an earlier run whose old folders outlived it.
    if (!suffix.isEmpty()) {
        removeStorageSiblings(data, inUse.data);
        removeStorageSiblings(cache, inUse.cache);
    }
    return inUse;
}

QString WebEngineDownloadStaging::standardRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/downloads-staging");
}

void WebEngineDownloadStaging::removePreviousRuns(const QString& root) {
    if (!root.isEmpty()) QDir(root).removeRecursively();
}

}  // namespace qiv
