#include "SettingsFeature/Hotkeys/HotkeyRecordingMonitor.h"

#include "SettingsFeature/Hotkeys/HotkeyKeys.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>

namespace qiv {

namespace {

// The X keysym of a Qt key, unshifted: letters in lower case, a shifted
// character as the key that types it.
std::optional<std::uint32_t> hotkeyMonitorKeysym(int key) {
    switch (key) {
        case Qt::Key_Control: return 0xffe3;
        case Qt::Key_Shift: return 0xffe1;
        case Qt::Key_Alt: return 0xffe9;
        case Qt::Key_Meta:
        case Qt::Key_Super_L: return 0xffeb;
        case Qt::Key_Super_R: return 0xffec;
        case Qt::Key_Hyper_L: return 0xffed;
        case Qt::Key_Hyper_R: return 0xffee;
        case Qt::Key_AltGr: return 0xfe03;
        case Qt::Key_Mode_switch: return 0xff7e;
        case Qt::Key_CapsLock: return 0xffe5;
        case Qt::Key_NumLock: return 0xff7f;
        case Qt::Key_ScrollLock: return 0xff14;
        case Qt::Key_Space: return 0x20;
        case Qt::Key_Return: return 0xff0d;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return 0xff09;
        case Qt::Key_Backspace: return 0xff08;
        case Qt::Key_Escape: return 0xff1b;
        case Qt::Key_Delete: return 0xffff;
        case Qt::Key_Home: return 0xff50;
        case Qt::Key_End: return 0xff57;
        case Qt::Key_PageUp: return 0xff55;
        case Qt::Key_PageDown: return 0xff56;
        case Qt::Key_Left: return 0xff51;
        case Qt::Key_Up: return 0xff52;
        case Qt::Key_Right: return 0xff53;
        case Qt::Key_Down: return 0xff54;
        default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20) return 0xffbe + static_cast<std::uint32_t>(key - Qt::Key_F1);
    if (key > 0x20 && key < 0x7f) {
        const QString character = QString(QChar(key)).toLower();
        const auto shifted = HotkeyKeys::shiftedCharacters().find(character);
        const QString name = shifted == HotkeyKeys::shiftedCharacters().end() ? character : shifted->second;
        return name.at(0).unicode();
    }
    return std::nullopt;
}

// The modifier a modifier key's code stands for, for the held set.
std::optional<ShellModifier> hotkeyMonitorModifierOfCode(std::uint16_t code) {
    switch (code) {
        case 54:
        case 55: return ShellModifier::Command;
        case 56:
        case 60: return ShellModifier::Shift;
        case 58: return ShellModifier::Option;
        case 59:
        case 62: return ShellModifier::Control;
        default: return std::nullopt;
    }
}

}  // namespace

HotkeyRecordingMonitor::HotkeyRecordingMonitor(QObject* parent) : QObject(parent) {}

HotkeyRecordingMonitor::~HotkeyRecordingMonitor() {
    stop();
}

void HotkeyRecordingMonitor::start(std::function<bool(const HotkeyKeyPress&)> onKey,
                                   std::function<void(const std::set<ShellModifier>&)> onModifiers,
                                   std::function<void()> onDeactivated) {
    stop();
    auto* application = qGuiApp;
    if (!application) return;
    onKey_ = std::move(onKey);
    onModifiers_ = std::move(onModifiers);
    onDeactivated_ = std::move(onDeactivated);
    application->installEventFilter(this);
    stateConnection_ =
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (installed_ && state != Qt::ApplicationActive && onDeactivated_) onDeactivated_();
        });
    installed_ = true;
}

void HotkeyRecordingMonitor::stop() {
    if (!installed_) return;
    installed_ = false;
    if (qGuiApp) qGuiApp->removeEventFilter(this);
    disconnect(stateConnection_);
    onKey_ = nullptr;
    onModifiers_ = nullptr;
    onDeactivated_ = nullptr;
}

std::set<ShellModifier> HotkeyRecordingMonitor::modifiers(Qt::KeyboardModifiers flags) {
    std::set<ShellModifier> result;
    if (flags & Qt::MetaModifier) result.insert(ShellModifier::Control);
    if (flags & Qt::AltModifier) result.insert(ShellModifier::Option);
    if (flags & Qt::ShiftModifier) result.insert(ShellModifier::Shift);
    if (flags & Qt::ControlModifier) result.insert(ShellModifier::Command);
    return result;
}

HotkeyKeyPress HotkeyRecordingMonitor::press(const QKeyEvent& event) const {
    HotkeyKeyPress result{HotkeyKeys::unknownCode, modifiers(event.modifiers())};
    std::optional<std::uint32_t> keysym;
    if (keysymLookup_ && event.nativeScanCode() != 0) {
        keysym = keysymLookup_(event.nativeScanCode());
    } else if (!(event.modifiers() & Qt::KeypadModifier) || event.key() == Qt::Key_NumLock) {
        // The keypad's keys are outside the table.
        keysym = hotkeyMonitorKeysym(event.key());
    }
    if (keysym) result.keyCode = HotkeyKeys::code(*keysym);
    return result;
}

bool HotkeyRecordingMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (!installed_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Claimed, so no shortcut fires; the key-down that follows is the recording's.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            const HotkeyKeyPress pressed = press(key);
            if (HotkeyKeys::modifierCodes().contains(pressed.keyCode) && onModifiers_) {
                // The event's modifiers are those before it, on some desktops, and after it on others.
                std::set<ShellModifier> held = pressed.modifiers;
                if (const auto modifier = hotkeyMonitorModifierOfCode(pressed.keyCode)) {
                    if (event->type() == QEvent::KeyPress) {
                        held.insert(*modifier);
                    } else {
                        held.erase(*modifier);
                    }
                }
                onModifiers_(held);
            }
            if (event->type() == QEvent::KeyRelease || !installed_ || !onKey_) return false;
            // A copy: the call may stop this monitor.
            const auto onKey = onKey_;
            return onKey(pressed);
        }
        default: return QObject::eventFilter(watched, event);
    }
}

}  // namespace qiv
