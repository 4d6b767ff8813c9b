#pragma once

#include "CoreKit/KeyValueStore.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace qiv {

// The application's preferences in an INI file (by default under
// $XDG_CONFIG_HOME), in QSettings' own INI form, so bytes stay apart from text
// in the file too. The file is read once, at most maxFileBytes of it; each
// write replaces the whole file atomically (a temporary file in its folder,
// synced, renamed over it), so a refused or failed write is reported instead
// of being lost later and a crash leaves the old file. Nothing is ever written
// through a symbolic link: a link (or anything but a regular file) at the
// file's place, a folder that is a link, or a file that cannot be read is left
// as it is, and every write of the run is refused. A link (file or folder) that
// leads to a regular file of this user within the bound is read all the same,
// as dotfile managers lay settings out; the run starts with its values. A file over the bound
// is moved aside ("<name>.oversized-<Unix seconds>.ini") and the store starts
// empty. Each case is logged.
class QSettingsKeyValueStore final : public KeyValueStore {
public:
    // Settings are a few small values; no file beyond this is read or written.
    static constexpr std::size_t maxFileBytes = 4u * 1024u * 1024u;

    // The file at `fileName`, in INI form.
    explicit QSettingsKeyValueStore(const QString& fileName);

    std::optional<std::string> string(const std::string& key) const override;
    bool setString(const std::string& key, const std::string& value) override;
    std::optional<Bytes> bytes(const std::string& key) const override;
    bool setBytes(const std::string& key, const Bytes& value) override;
    bool remove(const std::string& key) override;

    // True when the file found at start is left alone and no write is made this run.
    bool isRefused() const;
    bool refusesWrites() const override { return isRefused(); }
    bool readThroughLink() const override { return readThroughLink_; }

private:
    using Values = std::map<QString, QVariant>;

    void load();
    // Reads the file a link leads to; true once its values are loaded.
    bool loadLinked(const std::optional<std::filesystem::path>& stageFolder);
    // Under lock_: writes `next` as the whole file; true once it replaced the file.
    bool commit(Values next);
    // Under lock_: the folder and the file's place are still safe to write.
    bool placeIsSafe();

    const std::filesystem::path file_;
    mutable std::mutex lock_;
    Values values_;
    bool refused_ = false;
    // Set once, before any other thread sees the store.
    bool readThroughLink_ = false;
};

}  // namespace qiv
