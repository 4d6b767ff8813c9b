#pragma once

#include "CoreKit/Async/Clock.h"
#include "DesignKit/Tokens/QivColorToken.h"
#include "SettingsFeature/Hotkeys/HotkeyRecordingMonitor.h"
#include "ShellFeature/Commands/GlobalHotkeyAction.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <map>
#include <optional>
#include <vector>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace qiv {

class GlobalHotkeyRegistrar;
class HotkeyKeyCap;
class SettingsButton;
class SettingsToggle;
class ShortcutSettingsModel;
class QivToastOverlay;

// One action's row on the hotkey page: a flat button over the whole row with
// the title, an optional second line and the key caps of its combination.
class ShortcutSettingsRow : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        bool recording = false;
        bool divider = true;
        std::optional<QString> secondLine;
        QivColorToken secondColour;
        // Key caps with their recording and muted flags; empty: the placeholder.
        struct Cap {
            QString text;
            bool recording = false;
            bool muted = false;
            bool operator==(const Cap&) const = default;
        };
        std::vector<Cap> caps;
        bool operator==(const Look&) const = default;
    };

    ShortcutSettingsRow(GlobalHotkeyAction action, QWidget* parent = nullptr);

    GlobalHotkeyAction action() const { return action_; }
    const Look& look() const { return look_; }
    void show(const Look& look);
    bool showsDivider() const { return look_.divider; }
    QString secondLine() const;
    // The texts of the key caps shown, left to right (empty with the placeholder).
    QStringList capTexts() const;
    std::vector<HotkeyKeyCap*> caps() const;
    bool showsPlaceholder() const;

    static constexpr double recordingInset = 13;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlobalHotkeyAction action_;
    Look look_;
    QLabel* title_;
    QLabel* second_;
    QHBoxLayout* content_;
    QHBoxLayout* capsRow_;
    QLabel* placeholder_;
};

// The global-hotkey settings page: one card with the switch, a row per
// action, the off note, the common-conflict warning, "恢复默认" and the
// model's toast. Combinations, refusals and the warning read in the desktop's
// own key names. Everything it shows comes from the model; its only state is
// the recording monitor, installed while the model records. The model and the
// sleeper must outlive it. Main thread.
class ShortcutSettingsView : public QWidget {
    Q_OBJECT

public:
    // `keymap`: where it grabs keys, the registrar names a recorded press
    // from the desktop's keymap; otherwise (or none) from Qt's key.
    ShortcutSettingsView(ShortcutSettingsModel& model, Sleeper& sleeper, const GlobalHotkeyRegistrar* keymap = nullptr,
                         QWidget* parent = nullptr);
    // Removes the monitor, then cancels the recording.
    ~ShortcutSettingsView() override;

    HotkeyRecordingMonitor& monitor() { return monitor_; }
    SettingsToggle& toggle() const { return *toggle_; }
    SettingsButton& resetButton() const { return *reset_; }
    QivToastOverlay& toast() const { return *toast_; }
    ShortcutSettingsRow* row(GlobalHotkeyAction action) const;
    // The off note, while shown.
    QLabel* offNote() const;
    // The warning's text, while shown.
    std::optional<QString> warningText() const;

    static constexpr double cardRadius = 20;
    static constexpr double dimmedOpacity = 0.45;

private:
    void follow();
    void followRecording();
    void rebuildRows();

    ShortcutSettingsModel& model_;
    HotkeyRecordingMonitor monitor_;
    std::optional<GlobalHotkeyAction> monitored_;
    SettingsToggle* toggle_;
    QVBoxLayout* rows_;
    std::map<GlobalHotkeyAction, ShortcutSettingsRow*> rowOf_;
    std::vector<GlobalHotkeyAction> shownActions_;
    QLabel* note_;
    QWidget* warning_;
    QLabel* warningText_;
    SettingsButton* reset_;
    QivToastOverlay* toast_;
};

}  // namespace qiv
