#pragma once

#include <QtCore/QString>

#include <filesystem>

namespace qiv {

// Where the normal scope's profile keeps its data and its cache.
struct WebEngineStorageFolders {
    QString data;
    QString cache;

    // The application's data and cache folders, a "WebEngine" folder in each.
    static WebEngineStorageFolders standard();

    // Both with `suffix` after them.
    WebEngineStorageFolders withSuffix(const QString& suffix) const;
    // The marker beside the data folder, "<data>.current", that names the
    // suffix of the folders in use.
    std::filesystem::path markerPath() const;
    // The suffix the marker names ("-<32 hex>"); empty when there is none
    // or it is not of that form: these folders themselves are in use.
    QString currentSuffix() const;
    // The folders in use. Once the storage was renewed in an earlier run,
    // removes first what nothing uses any more: these folders and every
    // "-<32 hex>" sibling but the ones in use.
    WebEngineStorageFolders sweepLeftovers() const;
};

// The folder below which the engine's downloads are staged.
struct WebEngineDownloadStaging {
    // "downloads-staging" in the application's cache.
    static QString standardRoot();
    // Nothing a previous run staged can be continued: `root` goes.
    static void removePreviousRuns(const QString& root);
};

}  // namespace qiv
