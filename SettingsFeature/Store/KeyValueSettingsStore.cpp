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
    const auto text = store_.string(closeWindowBehaviorKey);
    return text && *text == "quit" ? CloseWindowBehavior::Quit : CloseWindowBehavior::KeepInMenuBar;
}

void KeyValueSettingsStore::setCloseWindowBehavior(CloseWindowBehavior behavior) {
    (void)store_.setString(closeWindowBehaviorKey, std::string(toWire(behavior)));
}

std::set<std::string> KeyValueSettingsStore::autoConnectAccounts() const {
    const auto text = store_.string(autoConnectAccountsKey);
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
        (void)store_.remove(autoConnectAccountsKey);
        return;
    }
    // Sorted, so the stored text does not depend on the set's order.
    std::vector<std::string> sorted(accounts.begin(), accounts.end());
    std::stable_sort(sorted.begin(), sorted.end());
    (void)store_.setString(autoConnectAccountsKey, nlohmann::json(sorted).dump());
}

bool KeyValueSettingsStore::closeHintShown() const {
    const auto text = store_.string(closeHintShownKey);
    return text && readsAsTrue(*text);
}

void KeyValueSettingsStore::setCloseHintShown(bool shown) {
    (void)store_.setString(closeHintShownKey, settingsFlagText(shown));
}

bool KeyValueSettingsStore::hotkeysEnabled() const {
    const auto text = store_.string(hotkeysEnabledKey);
    if (text && *text == "false") return false;
    return true;
}

void KeyValueSettingsStore::setHotkeysEnabled(bool enabled) {
    (void)store_.setString(hotkeysEnabledKey, settingsFlagText(enabled));
}

HotkeyOverrides KeyValueSettingsStore::hotkeyOverrides() const {
    const auto data = store_.bytes(hotkeyOverridesKey);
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
        (void)store_.remove(hotkeyOverridesKey);
        return;
    }
    (void)store_.setBytes(hotkeyOverridesKey, HotkeyCoding::encodeDocument(overrides));
}

}  // namespace qiv
