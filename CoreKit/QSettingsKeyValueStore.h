#pragma once

#include "CoreKit/KeyValueStore.h"

#include <QtCore/QSettings>

#include <memory>
#include <mutex>

namespace qiv {

// The application's preferences in an INI file (by default under
// $XDG_CONFIG_HOME). Each write is synced at once, so a refused or failed
// write is reported instead of being lost later. Bytes are kept in QSettings'
// own byte-array form, so they stay apart from text in the file too.
class QSettingsKeyValueStore final : public KeyValueStore {
public:
    // The file at `fileName`, in INI form.
    explicit QSettingsKeyValueStore(const QString& fileName);

    std::optional<std::string> string(const std::string& key) const override;
    bool setString(const std::string& key, const std::string& value) override;
    std::optional<Bytes> bytes(const std::string& key) const override;
    bool setBytes(const std::string& key, const Bytes& value) override;
    bool remove(const std::string& key) override;

private:
    bool commit();

    mutable std::mutex lock_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace qiv
