#include "CoreKit/QSettingsKeyValueStore.h"

namespace qiv {

namespace {

QString keyOf(const std::string& key) {
    return QString::fromStdString(key);
}

}  // namespace

QSettingsKeyValueStore::QSettingsKeyValueStore(const QString& fileName)
    : settings_(std::make_unique<QSettings>(fileName, QSettings::IniFormat)) {}

std::optional<std::string> QSettingsKeyValueStore::string(const std::string& key) const {
    const std::lock_guard guard(lock_);
    const QVariant value = settings_->value(keyOf(key));
    if (!value.isValid() || value.metaType() == QMetaType::fromType<QByteArray>()) return std::nullopt;
    return value.toString().toStdString();
}

std::optional<Bytes> QSettingsKeyValueStore::bytes(const std::string& key) const {
    const std::lock_guard guard(lock_);
    const QVariant value = settings_->value(keyOf(key));
    if (value.metaType() != QMetaType::fromType<QByteArray>()) return std::nullopt;
    const QByteArray data = value.toByteArray();
    return Bytes(data.begin(), data.end());
}

bool QSettingsKeyValueStore::commit() {
    settings_->sync();
    return settings_->status() == QSettings::NoError && settings_->isWritable();
}

bool QSettingsKeyValueStore::setString(const std::string& key, const std::string& value) {
    const std::lock_guard guard(lock_);
    settings_->setValue(keyOf(key), QString::fromStdString(value));
    return commit();
}

bool QSettingsKeyValueStore::setBytes(const std::string& key, const Bytes& value) {
    const std::lock_guard guard(lock_);
    settings_->setValue(keyOf(key),
                        QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
    return commit();
}

bool QSettingsKeyValueStore::remove(const std::string& key) {
    const std::lock_guard guard(lock_);
    settings_->remove(keyOf(key));
    return commit();
}

}  // namespace qiv
