#pragma once

#include "CoreKit/AnnouncedState.h"
#include "SettingsFeature/Hotkeys/GlobalHotkeyRegistrar.h"
#include "SettingsFeature/Hotkeys/HotkeyCombo.h"
#include "SettingsFeature/Hotkeys/HotkeyStoring.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qiv {

// The global-shortcut settings: the master switch and the per-action
// overrides (stored the moment they change), the recording of one action's
// new combination, the judgement of every combination in effect, and the
// registration of the valid ones. While the switch is off or a recording
// runs nothing is registered. Registers nothing until apply(). Main thread;
// the store and the registrar must outlive it.
class ShortcutSettingsModel : public QObject {
    Q_OBJECT

public:
    struct Review {
        HotkeyBindings valid;
        std::map<GlobalHotkeyAction, QString> invalid;
    };

    struct State {
        bool enabled = false;
        HotkeyOverrides overrides;
        // The actions offered, in their fixed order.
        std::vector<GlobalHotkeyAction> actions;
        std::optional<GlobalHotkeyAction> recording;
        std::optional<QString> recordingError;
        std::set<ShellModifier> heldModifiers;
        std::set<GlobalHotkeyAction> failed;
        HotkeyBindings registered;
        std::optional<QString> toast;

        bool operator==(const State&) const = default;
    };

    ShortcutSettingsModel(HotkeyStoring& store, GlobalHotkeyRegistrar& registrar,
                          std::function<bool(GlobalHotkeyAction)> isActionAvailable, QObject* parent = nullptr);
    ~ShortcutSettingsModel() override;

    // Published state.
    const State& state() const { return state_.get(); }
    bool enabled() const { return state_->enabled; }
    const HotkeyOverrides& overrides() const { return state_->overrides; }
    std::optional<GlobalHotkeyAction> recording() const { return state_->recording; }
    const std::optional<QString>& recordingError() const { return state_->recordingError; }
    const std::set<ShellModifier>& heldModifiers() const { return state_->heldModifiers; }
    const std::set<GlobalHotkeyAction>& failed() const { return state_->failed; }
    const HotkeyBindings& registered() const { return state_->registered; }
    const std::optional<QString>& toast() const { return state_->toast; }
    const std::vector<GlobalHotkeyAction>& actions() const { return state_->actions; }

    // Asks every action again.
    void setActionAvailable(const std::function<bool(GlobalHotkeyAction)>& isActionAvailable);

    // Derived afresh on every read.
    // The combination in effect, valid or not; the key's name follows its code.
    std::optional<HotkeyCombo> combo(GlobalHotkeyAction action) const;
    HotkeyBindings bindings() const { return review().valid; }
    std::map<GlobalHotkeyAction, QString> invalidReasons() const { return review().invalid; }
    // None while the switch is off.
    std::optional<QString> warning() const;
    bool differsFromDefaults() const { return !state_->overrides.empty(); }
    // The second line of a row in `failed`: the desktop's refusal of all
    // hotkeys where it allows none, else the common text.
    QString failureText() const;

    void apply();
    void setEnabled(bool on);
    void startRecording(GlobalHotkeyAction action);
    void cancelRecording();
    void applicationResignedActive() { cancelRecording(); }
    void updateHeldModifiers(const std::set<ShellModifier>& modifiers);
    // A key-down while recording; true when taken (every key-down is, while a recording runs).
    bool handle(const HotkeyKeyPress& press);
    void resetToDefaults();
    void consumeToast();

    static QString registrationFailedText() { return QStringLiteral("注册失败，未生效（可能被系统或其他应用占用）"); }
    static QString clearedToast() { return QStringLiteral("已清除"); }
    static QString resetToast() { return QStringLiteral("已恢复默认快捷键"); }

Q_SIGNALS:
    // Any published field changed.
    void changed();
    // `registered` took a new value (also an equal one): the tray panel's hint follows it.
    void registeredChanged(const qiv::HotkeyBindings& registered);

private:
    Review review() const;
    void save(const HotkeyOverride& override, GlobalHotkeyAction action);
    static void endRecording(State& state);
    // Within an edit of the state.
    void applyTo(State& state);
    void setRegistered(State& state, HotkeyBindings registered);

    AnnouncedState<State> state_;
    HotkeyStoring& store_;
    GlobalHotkeyRegistrar& registrar_;
};

}  // namespace qiv
