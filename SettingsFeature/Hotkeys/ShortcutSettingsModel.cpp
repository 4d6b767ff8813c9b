#include "SettingsFeature/Hotkeys/ShortcutSettingsModel.h"

#include "SettingsFeature/Hotkeys/HotkeyKeys.h"
#include "SettingsFeature/Hotkeys/HotkeyRules.h"

#include <algorithm>

namespace qiv {

ShortcutSettingsModel::ShortcutSettingsModel(SettingsStoring& store, GlobalHotkeyRegistrar& registrar,
                                             std::function<bool(GlobalHotkeyAction)> isActionAvailable, QObject* parent)
    : QObject(parent),
      enabled_(store.hotkeysEnabled()),
      overrides_(store.hotkeyOverrides()),
      store_(store),
      registrar_(registrar),
      isActionAvailable_(std::move(isActionAvailable)) {}

ShortcutSettingsModel::~ShortcutSettingsModel() = default;

void ShortcutSettingsModel::setActionAvailable(std::function<bool(GlobalHotkeyAction)> isActionAvailable) {
    isActionAvailable_ = std::move(isActionAvailable);
    Q_EMIT changed();
}

std::vector<GlobalHotkeyAction> ShortcutSettingsModel::actions() const {
    std::vector<GlobalHotkeyAction> list;
    for (const GlobalHotkeyAction action : allGlobalHotkeyActions) {
        if (isActionAvailable_(action)) list.push_back(action);
    }
    return list;
}

std::optional<HotkeyCombo> ShortcutSettingsModel::combo(GlobalHotkeyAction action) const {
    const auto found = overrides_.find(action);
    if (found == overrides_.end()) return HotkeyRules::defaultCombo(action);
    const auto* stored = std::get_if<HotkeyCombo>(&found->second);
    if (!stored) return std::nullopt;
    // The code decides which key it is; a stored name that disagrees is not shown.
    return HotkeyCombo{stored->keyCode, HotkeyKeys::name(stored->keyCode).value_or(stored->key), stored->modifiers};
}

ShortcutSettingsModel::Review ShortcutSettingsModel::review() const {
    Review result;
    for (const GlobalHotkeyAction action : actions()) {
        HotkeyKeyPress press;
        const auto found = overrides_.find(action);
        if (found != overrides_.end()) {
            const auto* stored = std::get_if<HotkeyCombo>(&found->second);
            if (!stored) continue;
            press = {stored->keyCode, stored->modifiers};
        } else {
            const auto fallback = HotkeyRules::defaultCombo(action);
            if (!fallback) continue;
            press = {fallback->keyCode, fallback->modifiers};
        }
        const auto verdict = HotkeyRules::evaluate(press, result.valid);
        if (const auto* accepted = std::get_if<HotkeyRules::Accepted>(&verdict)) {
            result.valid.emplace(action, accepted->combo);
        } else {
            result.invalid.emplace(action, std::get<HotkeyRules::Rejected>(verdict).message);
        }
    }
    return result;
}

std::optional<QString> ShortcutSettingsModel::warning() const {
    if (!enabled_) return std::nullopt;
    return HotkeyRules::warning(review().valid);
}

QString ShortcutSettingsModel::failureText() const {
    return registrar_.unavailableText().value_or(registrationFailedText());
}

void ShortcutSettingsModel::apply() {
    if (enabled_ && !recording_) {
        const HotkeyBindings valid = review().valid;
        failed_ = registrar_.registerBindings(valid);
        HotkeyBindings registered;
        for (const auto& [action, combo] : valid) {
            if (!failed_.contains(action)) registered.emplace(action, combo);
        }
        setRegistered(std::move(registered));
    } else {
        registrar_.unregisterAll();
        failed_.clear();
        setRegistered({});
    }
    Q_EMIT changed();
}

void ShortcutSettingsModel::setRegistered(HotkeyBindings registered) {
    registered_ = std::move(registered);
    Q_EMIT registeredChanged(registered_);
}

void ShortcutSettingsModel::setEnabled(bool on) {
    if (recording_) cancelRecording();
    enabled_ = on;
    store_.setHotkeysEnabled(on);
    apply();
}

void ShortcutSettingsModel::startRecording(GlobalHotkeyAction action) {
    if (!enabled_) return;
    const auto available = actions();
    if (std::find(available.begin(), available.end(), action) == available.end()) return;
    recording_ = action;
    recordingError_.reset();
    // From now on a press of a current hotkey reaches the recording.
    registrar_.unregisterAll();
    setRegistered({});
    Q_EMIT changed();
}

void ShortcutSettingsModel::endRecordingState() {
    recording_.reset();
    recordingError_.reset();
    heldModifiers_.clear();
}

void ShortcutSettingsModel::cancelRecording() {
    if (!recording_) return;
    endRecordingState();
    apply();
}

void ShortcutSettingsModel::updateHeldModifiers(const std::set<ShellModifier>& modifiers) {
    if (!recording_ || heldModifiers_ == modifiers) return;
    heldModifiers_ = modifiers;
    Q_EMIT changed();
}

bool ShortcutSettingsModel::handle(const HotkeyKeyPress& press) {
    if (!recording_) return false;
    if (HotkeyKeys::modifierCodes().contains(press.keyCode)) return true;
    const GlobalHotkeyAction action = *recording_;
    if (press.modifiers.empty() && press.keyCode == HotkeyKeys::deleteCode) {
        save(HotkeyCleared{}, action);
        toast_ = clearedToast();
        Q_EMIT changed();
        return true;
    }
    if (press.modifiers.empty() && press.keyCode == HotkeyKeys::escapeCode) {
        cancelRecording();
        return true;
    }
    HotkeyBindings others = review().valid;
    others.erase(action);
    const auto verdict = HotkeyRules::evaluate(press, others);
    if (const auto* accepted = std::get_if<HotkeyRules::Accepted>(&verdict)) {
        save(accepted->combo, action);
    } else {
        recordingError_ = std::get<HotkeyRules::Rejected>(verdict).message;
        Q_EMIT changed();
    }
    return true;
}

void ShortcutSettingsModel::save(const HotkeyOverride& override, GlobalHotkeyAction action) {
    HotkeyOverrides next = overrides_;
    const auto fallback = HotkeyRules::defaultCombo(action);
    if (const auto* combo = std::get_if<HotkeyCombo>(&override)) {
        // Equal to the default in code, name and modifiers: no entry is the default.
        if (fallback && *fallback == *combo) {
            next.erase(action);
        } else {
            next.insert_or_assign(action, override);
        }
    } else if (!fallback) {
        next.erase(action);  // no entry already means no hotkey
    } else {
        next.insert_or_assign(action, override);
    }
    overrides_ = std::move(next);
    store_.setHotkeyOverrides(overrides_);
    endRecordingState();
    apply();
}

void ShortcutSettingsModel::resetToDefaults() {
    if (recording_) endRecordingState();
    overrides_.clear();
    store_.setHotkeyOverrides(overrides_);
    apply();
    toast_ = resetToast();
    Q_EMIT changed();
}

void ShortcutSettingsModel::consumeToast() {
    if (!toast_) return;
    toast_.reset();
    Q_EMIT changed();
}

}  // namespace qiv
