#pragma once

#include "SettingsFeature/Hotkeys/GlobalHotkeyRegistrar.h"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace qiv {

// Global hotkeys as X key grabs on every root window (owner_events 0): each
// combination's keysym on every key the keymap gives it (unshifted), in the
// four Caps Lock / Num Lock variants. Ctrl is command, Alt (Mod1) option,
// Shift shift and Super (Mod4) control. A grab X refuses (BadAccess: another
// client holds it) fails that action only. A press reaches onHotkey on a later
// turn of the main loop, never inside X's event dispatch; held down it counts
// once, however long (X's repeat comes as release and press pairs with one
// time stamp); a press still on its way when the registrations change is
// dropped. A change of the keyboard mapping grabs the combinations again.
// Off X (Wayland, offscreen) every registration fails. Destroying it ungrabs
// every key and removes its event filter. Main thread.
class XcbHotkeyRegistrar final : public QObject, public GlobalHotkeyRegistrar, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // On the application's own X connection, when it has one.
    explicit XcbHotkeyRegistrar(QObject* parent = nullptr);
    // On `connection` (none: a desktop without X), `platformName` naming the desktop.
    XcbHotkeyRegistrar(xcb_connection_t* connection, QString platformName, QObject* parent = nullptr);
    ~XcbHotkeyRegistrar() override;

    // Receives each pressed hotkey's action; replaceable at any time.
    void setOnHotkey(std::function<void(GlobalHotkeyAction)> onHotkey) { onHotkey_ = std::move(onHotkey); }

    std::set<GlobalHotkeyAction> registerBindings(const HotkeyBindings& bindings) override;
    void unregisterAll() override;
    std::optional<QString> unavailableText() const override;

    // The keysym an X key code types without Shift (the keymap's first
    // column), by which a recorded press is named; none off X or for an unused key.
    std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t keycode) const override;

private:
    struct Grab {
        GlobalHotkeyAction action;
        std::uint32_t root;
        std::uint8_t keycode;
        std::uint16_t modifiers;  // without the lock variants
        std::uint16_t variant;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::optional<GlobalHotkeyAction> grabbedAction(std::uint32_t root, std::uint8_t keycode,
                                                    std::uint16_t state) const;
    void deliverLater(GlobalHotkeyAction action);
    // None once the application that owned the connection has gone.
    xcb_connection_t* connection() const;
    void ungrabAll();
    void regrabLater();

    xcb_connection_t* connection_;
    bool applicationConnection_ = false;
    QString platformName_;
    bool filterInstalled_ = false;
    std::vector<Grab> grabs_;
    // What registerBindings was last given: grabbed again when the keyboard mapping changes.
    HotkeyBindings bindings_;
    bool regrabPosted_ = false;
    // The key of the hotkey held down: X repeats its press until it is released.
    std::optional<std::uint8_t> heldKeycode_;
    // The time of the held key's last release; a press at the same time is X's repeat.
    std::optional<std::uint32_t> heldReleaseTime_;
    // Raised by every change of the registrations; a press posted before is dropped.
    std::uint64_t generation_ = 0;
    std::function<void(GlobalHotkeyAction)> onHotkey_;
};

}  // namespace qiv
