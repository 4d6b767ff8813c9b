#pragma once

#include "SettingsFeature/Hotkeys/HotkeyCombo.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

class QKeyEvent;

namespace qiv {

// The key events of a hotkey recording: an application event filter, present
// only between start() and stop(). Every key-down anywhere in the application
// goes to onKey and is swallowed when taken, and the shortcut it would have
// fired is claimed first, so no menu or window shortcut reacts; a modifier
// key going down or up reports the held set; the application leaving the
// active state calls onDeactivated. Main thread.
class HotkeyRecordingMonitor final : public QObject {
    Q_OBJECT

public:
    // The unshifted keysym of a native key (an X key code), where the desktop can tell.
    using KeysymLookup = std::function<std::optional<std::uint32_t>(std::uint32_t nativeScanCode)>;

    explicit HotkeyRecordingMonitor(QObject* parent = nullptr);
    // Stops: no filter outlives its monitor.
    ~HotkeyRecordingMonitor() override;

    // Without one, or for an event without a native key, the key is named from Qt's key.
    void setKeysymLookup(KeysymLookup lookup) { keysymLookup_ = std::move(lookup); }

    // Stops first, so there is never more than one filter.
    void start(std::function<bool(const HotkeyKeyPress&)> onKey,
               std::function<void(const std::set<ShellModifier>&)> onModifiers, std::function<void()> onDeactivated);
    void stop();
    bool isInstalled() const { return installed_; }

    // Ctrl is command, Alt option, Shift shift, Super (Meta) control; the rest is ignored.
    static std::set<ShellModifier> modifiers(Qt::KeyboardModifiers flags);
    // The press a key event stands for: the key named by its unshifted symbol
    // (Shift+1 is "1" with shift), a modifier key as a modifier code, any
    // other key (the keypad's among them) as HotkeyKeys::unknownCode.
    HotkeyKeyPress press(const QKeyEvent& event) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool installed_ = false;
    KeysymLookup keysymLookup_;
    std::function<bool(const HotkeyKeyPress&)> onKey_;
    std::function<void(const std::set<ShellModifier>&)> onModifiers_;
    std::function<void()> onDeactivated_;
    QMetaObject::Connection stateConnection_;
};

}  // namespace qiv
