#include "VPNSystem/Store/SettingsVPNLocalStore.h"

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Log.h"

#include <string_view>

namespace qiv {

namespace {

// The port reports nothing; a refused write is still worth a line in the log.
void logRefused(const char* key) {
    qCWarning(Log::storage()).noquote() << QStringLiteral("无法保存 VPN 本地状态：%1").arg(QString::fromUtf8(key));
}

}  // namespace

std::vector<RecentNodeEntry> SettingsVPNLocalStore::loadRecentNodes() const {
    const auto stored = settings_.bytes(recentKey);
    if (!stored) return {};
    try {
        const std::string_view text(reinterpret_cast<const char*>(stored->data()), stored->size());
        return JSONCoding::decode<std::vector<RecentNodeEntry>>(text, false);
    } catch (const std::exception&) {
        // All or nothing: one unreadable entry makes the whole list unreadable.
        return {};
    }
}

void SettingsVPNLocalStore::saveRecentNodes(const std::vector<RecentNodeEntry>& entries) {
    std::string text;
    try {
        text = JSONCoding::encode(entries, false);
    } catch (const std::exception&) {
        // Nothing to store: leaving the old list would bring back what the caller replaced.
        if (!settings_.remove(recentKey)) logRefused(recentKey);
        return;
    }
    if (!settings_.setBytes(recentKey, Bytes(text.begin(), text.end()))) logRefused(recentKey);
}

std::optional<ProtectionScope> SettingsVPNLocalStore::loadLastScope() const {
    const auto word = settings_.string(scopeKey);
    if (!word) return std::nullopt;
    return fromWire<ProtectionScope>(*word);
}

void SettingsVPNLocalStore::saveLastScope(ProtectionScope scope) {
    if (!settings_.setString(scopeKey, std::string(toWire(scope)))) logRefused(scopeKey);
}

void SettingsVPNLocalStore::clear() {
    if (!settings_.remove(recentKey)) logRefused(recentKey);
    if (!settings_.remove(scopeKey)) logRefused(scopeKey);
}

}  // namespace qiv
