#include "SettingsFeature/Hotkeys/ShortcutSettingsModel.h"

#include "SettingsFeature/Hotkeys/HotkeyKeys.h"
#include "SettingsFeature/Hotkeys/HotkeyRules.h"

#include <algorithm>

namespace qiv {
namespace {

std::vector<GlobalHotkeyAction> shortcutSettingsActions(const std::function<bool(GlobalHotkeyAction)>& available) {
    std::vector<GlobalHotkeyAction> list;
    for (const GlobalHotkeyAction action : allGlobalHotkeyActions) {
        if (!available || available(action)) list.push_back(action);
    }
    return list;
}

}  // namespace

ShortcutSettingsModel::ShortcutSettingsModel(HotkeyStoring& store, GlobalHotkeyRegistrar& registrar,
                                             std::function<bool(GlobalHotkeyAction)> isActionAvailable, QObject* parent)
    : QObject(parent),
      state_([this] { Q_EMIT changed(); },
             State{.enabled = store.hotkeysEnabled(),
                   .overrides = store.hotkeyOverrides(),
                   .actions = shortcutSettingsActions(isActionAvailable)}),
      store_(store),
      registrar_(registrar) {}

ShortcutSettingsModel::~ShortcutSettingsModel() = default;

void ShortcutSettingsModel::setActionAvailable(const std::function<bool(GlobalHotkeyAction)>& isActionAvailable) {
    state_.mutate([&](State& s) { s.actions = shortcutSettingsActions(isActionAvailable); });
}

std::optional<HotkeyCombo> ShortcutSettingsModel::combo(GlobalHotkeyAction action) const {
    const auto found = state_->overrides.find(action);
    if (found == state_->overrides.end()) return HotkeyRules::defaultCombo(action);
    const auto* stored = std::get_if<HotkeyCombo>(&found->second);
    if (!stored) return std::nullopt;
    // The code decides which key it is; a stored name that disagrees is not shown.
    return HotkeyCombo{stored->keyCode, HotkeyKeys::name(stored->keyCode).value_or(stored->key), stored->modifiers};
}

ShortcutSettingsModel::Review ShortcutSettingsModel::review() const {
    Review result;
    for (const GlobalHotkeyAction action : actions()) {
        HotkeyKeyPress press;
        const auto found = state_->overrides.find(action);
        if (found != state_->overrides.end()) {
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
    if (!state_->enabled) return std::nullopt;
    return HotkeyRules::warning(review().valid);
}

QString ShortcutSettingsModel::failureText() const {
    return registrar_.unavailableText().value_or(registrationFailedText());
}

void ShortcutSettingsModel::apply() {
    auto edit = state_.edit();
    applyTo(*edit);
}

void ShortcutSettingsModel::applyTo(State& state) {
    if (state.enabled && !state.recording) {
        const HotkeyBindings valid = review().valid;
        state.failed = registrar_.registerBindings(valid);
        HotkeyBindings registered;
        for (const auto& [action, combo] : valid) {
            if (!state.failed.contains(action)) registered.emplace(action, combo);
        }
        setRegistered(state, std::move(registered));
    } else {
        registrar_.unregisterAll();
        state.failed.clear();
        setRegistered(state, {});
    }
}

void ShortcutSettingsModel::setRegistered(State& state, HotkeyBindings registered) {
    state.registered = std::move(registered);
    Q_EMIT registeredChanged(state.registered);
}

void ShortcutSettingsModel::setEnabled(bool on) {
    auto edit = state_.edit();
    if (edit->recording) {
        endRecording(*edit);
        applyTo(*edit);
    }
    edit->enabled = on;
    store_.setHotkeysEnabled(on);
    applyTo(*edit);
}

void ShortcutSettingsModel::startRecording(GlobalHotkeyAction action) {
    if (!state_->enabled) return;
    if (std::find(actions().begin(), actions().end(), action) == actions().end()) return;
    auto edit = state_.edit();
    edit->recording = action;
    edit->recordingError.reset();
    // From now on a press of a current hotkey reaches the recording.
    registrar_.unregisterAll();
    setRegistered(*edit, {});
}

void ShortcutSettingsModel::endRecording(State& state) {
    state.recording.reset();
    state.recordingError.reset();
    state.heldModifiers.clear();
}

void ShortcutSettingsModel::cancelRecording() {
    if (!state_->recording) return;
    auto edit = state_.edit();
    endRecording(*edit);
    applyTo(*edit);
}

void ShortcutSettingsModel::updateHeldModifiers(const std::set<ShellModifier>& modifiers) {
    if (!state_->recording) return;
    state_.mutate([&](State& s) { s.heldModifiers = modifiers; });
}

bool ShortcutSettingsModel::handle(const HotkeyKeyPress& press) {
    if (!state_->recording) return false;
    if (HotkeyKeys::modifierCodes().contains(press.keyCode)) return true;
    const GlobalHotkeyAction action = *state_->recording;
    if (press.modifiers.empty() && press.keyCode == HotkeyKeys::deleteCode) {
        auto edit = state_.edit();
        save(HotkeyCleared{}, action);
        edit->toast = clearedToast();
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
        state_.mutate([&](State& s) { s.recordingError = std::get<HotkeyRules::Rejected>(verdict).message; });
    }
    return true;
}

void ShortcutSettingsModel::save(const HotkeyOverride& override, GlobalHotkeyAction action) {
    auto edit = state_.edit();
    HotkeyOverrides& next = edit->overrides;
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
    store_.setHotkeyOverrides(next);
    endRecording(*edit);
    applyTo(*edit);
}

void ShortcutSettingsModel::resetToDefaults() {
    auto edit = state_.edit();
    endRecording(*edit);
    edit->overrides.clear();
    store_.setHotkeyOverrides(edit->overrides);
    applyTo(*edit);
    edit->toast = resetToast();
}

void ShortcutSettingsModel::consumeToast() {
    state_.mutate([](State& s) { s.toast.reset(); });
}

}  // namespace qiv
