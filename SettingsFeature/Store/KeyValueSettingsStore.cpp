#include "SettingsFeature/Store/KeyValueSettingsStore.h"

#include <nlohmann/json.hpp>

#include <QtCore/QString>

#include <algorithm>
#include <exception>
#include <vector>

namespace qiv {

namespace {

std::string settingsFlagText(bool flag) {
    return flag ? "true" : "false";
}

}  // namespace

KeyValueSettingsStore::KeyValueSettingsStore(KeyValueStore& store) : store_(store) {
    (void)store_.remove(legacyAutoConnectKey);
}

std::optional<std::string> KeyValueSettingsStore::readText(const char* key) const {
    if (const auto kept = unsaved_.find(key); kept != unsaved_.end()) {
        if (const auto* value = std::get_if<std::string>(&kept->second)) return *value;
        return std::nullopt;
    }
    return store_.string(key);
}

std::optional<Bytes> KeyValueSettingsStore::readData(const char* key) const {
    if (const auto kept = unsaved_.find(key); kept != unsaved_.end()) {
        if (const auto* value = std::get_if<Bytes>(&kept->second)) return *value;
        return std::nullopt;
    }
    return store_.bytes(key);
}

void KeyValueSettingsStore::write(const char* key, RunValue value) {
    bool saved = false;
    if (const auto* text = std::get_if<std::string>(&value)) {
        saved = store_.setString(key, *text);
    } else if (const auto* bytes = std::get_if<Bytes>(&value)) {
        saved = store_.setBytes(key, *bytes);
    } else {
        saved = store_.remove(key);
    }
    // A refused write still holds for this run: the choice sticks, the close hint is not asked again.
    if (saved && !store_.refusesWrites()) {
        unsaved_.erase(key);
    } else {
        unsaved_.insert_or_assign(key, std::move(value));
    }
}

bool KeyValueSettingsStore::keepsOnlyThisRun() const {
    return !unsaved_.empty() || store_.refusesWrites();
}

bool KeyValueSettingsStore::readsAsTrue(const std::string& text) {
    const QString word = QString::fromStdString(text).trimmed();
    if (word.compare(u"true", Qt::CaseInsensitive) == 0 || word.compare(u"yes", Qt::CaseInsensitive) == 0) {
        return true;
    }
    bool ok = false;
    const qlonglong number = word.toLongLong(&ok);
    return ok && number != 0;
}

CloseWindowBehavior KeyValueSettingsStore::closeWindowBehavior() const {
    const auto text = readText(closeWindowBehaviorKey);
    return text && *text == "quit" ? CloseWindowBehavior::Quit : CloseWindowBehavior::KeepInMenuBar;
}

void KeyValueSettingsStore::setCloseWindowBehavior(CloseWindowBehavior behavior) {
    write(closeWindowBehaviorKey, std::string(toWire(behavior)));
}

std::set<std::string> KeyValueSettingsStore::autoConnectAccounts() const {
    const auto text = readText(autoConnectAccountsKey);
    if (!text) return {};
    const auto array = nlohmann::json::parse(*text, nullptr, false);
    if (array.is_discarded() || !array.is_array()) return {};
    std::set<std::string> accounts;
    for (const auto& element : array) {
        // No trimming: an id of spaces stays.
        if (element.is_string() && !element.get<std::string>().empty()) accounts.insert(element.get<std::string>());
    }
    return accounts;
}

void KeyValueSettingsStore::setAutoConnectAccounts(const std::set<std::string>& accounts) {
    if (accounts.empty()) {
        write(autoConnectAccountsKey, std::monostate());
        return;
    }
    // Sorted, so the stored text does not depend on the set's order.
    std::vector<std::string> sorted(accounts.begin(), accounts.end());
    std::stable_sort(sorted.begin(), sorted.end());
    write(autoConnectAccountsKey, nlohmann::json(sorted).dump());
}

bool KeyValueSettingsStore::closeHintShown() const {
    const auto text = readText(closeHintShownKey);
    return text && readsAsTrue(*text);
}

void KeyValueSettingsStore::setCloseHintShown(bool shown) {
    write(closeHintShownKey, settingsFlagText(shown));
}

bool KeyValueSettingsStore::hotkeysEnabled() const {
    const auto text = readText(hotkeysEnabledKey);
    if (text && *text == "false") return false;
    return true;
}

void KeyValueSettingsStore::setHotkeysEnabled(bool enabled) {
    write(hotkeysEnabledKey, settingsFlagText(enabled));
}

HotkeyOverrides KeyValueSettingsStore::hotkeyOverrides() const {
    const auto data = readData(hotkeyOverridesKey);
    if (!data) return {};
    try {
        return HotkeyCoding::decodeDocument(*data);
    } catch (const std::exception&) {
        // One bad member discards the whole value; the bytes stay.
        return {};
    }
}

void KeyValueSettingsStore::setHotkeyOverrides(const HotkeyOverrides& overrides) {
    if (overrides.empty()) {
        write(hotkeyOverridesKey, std::monostate());
        return;
    }
    write(hotkeyOverridesKey, HotkeyCoding::encodeDocument(overrides));
}

}  // namespace qiv
