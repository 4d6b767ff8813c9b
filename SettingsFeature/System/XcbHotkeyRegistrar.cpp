#include "SettingsFeature/System/XcbHotkeyRegistrar.h"

#include "CoreKit/Log.h"
#include "SettingsFeature/Hotkeys/HotkeyKeys.h"

#include <QtGui/qguiapplication_platform.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtGui/QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace qiv {

namespace {

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

constexpr std::uint32_t numLockKeysym = 0xff7f;
// The modifiers a hotkey is told apart by; the locks and AltGr are not among them.
constexpr std::uint16_t hotkeyModifierMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

std::uint16_t xcbHotkeyMask(const std::set<ShellModifier>& modifiers) {
    std::uint16_t mask = 0;
    for (const ShellModifier modifier : modifiers) {
        switch (modifier) {
            case ShellModifier::Control: mask |= XCB_MOD_MASK_4; break;  // Super
            case ShellModifier::Option: mask |= XCB_MOD_MASK_1; break;   // Alt
            case ShellModifier::Shift: mask |= XCB_MOD_MASK_SHIFT; break;
            case ShellModifier::Command: mask |= XCB_MOD_MASK_CONTROL; break;  // Ctrl
        }
    }
    return mask;
}

// The core keymap: keysyms_per_keycode columns per key from the first key code.
struct XcbHotkeyKeymap {
    std::uint8_t firstKeycode = 0;
    int perKeycode = 0;
    std::vector<std::uint32_t> keysyms;

    static XcbHotkeyKeymap read(xcb_connection_t* connection) {
        XcbHotkeyKeymap map;
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const XcbReply<xcb_get_keyboard_mapping_reply_t> reply(
            xcb_get_keyboard_mapping_reply(
                connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
                nullptr),
            &std::free);
        if (!reply) return map;
        map.firstKeycode = setup->min_keycode;
        map.perKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t* begin = xcb_get_keyboard_mapping_keysyms(reply.get());
        map.keysyms.assign(begin, begin + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
        return map;
    }

    std::uint32_t at(std::size_t key, int column) const {
        if (column >= perKeycode) return 0;
        const std::size_t index = key * static_cast<std::size_t>(perKeycode) + static_cast<std::size_t>(column);
        return index < keysyms.size() ? keysyms[index] : 0;
    }
    std::size_t keyCount() const { return perKeycode > 0 ? keysyms.size() / static_cast<std::size_t>(perKeycode) : 0; }

    // Every key whose unshifted symbol, in the first or second layout group, is `keysym`.
    std::vector<std::uint8_t> keycodes(std::uint32_t keysym) const {
        std::vector<std::uint8_t> found;
        for (std::size_t key = 0; key < keyCount(); ++key) {
            if (at(key, 0) == keysym || at(key, 2) == keysym) {
                found.push_back(static_cast<std::uint8_t>(firstKeycode + key));
            }
        }
        return found;
    }
    bool types(std::uint8_t keycode, std::uint32_t keysym) const {
        if (keycode < firstKeycode) return false;
        for (int column = 0; column < perKeycode; ++column) {
            if (at(keycode - firstKeycode, column) == keysym) return true;
        }
        return false;
    }
};

// The modifier bit Num Lock sets; Mod2 where the keymap does not say.
std::uint16_t xcbNumLockMask(xcb_connection_t* connection, const XcbHotkeyKeymap& keymap) {
    const XcbReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr), &std::free);
    if (reply) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
                if (keycode != 0 && keymap.types(keycode, numLockKeysym))
                    return static_cast<std::uint16_t>(1 << modifier);
            }
        }
    }
    return XCB_MOD_MASK_2;
}

std::vector<xcb_window_t> xcbRoots(xcb_connection_t* connection) {
    std::vector<xcb_window_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0; xcb_screen_next(&it)) {
        roots.push_back(it.data->root);
    }
    return roots;
}

xcb_connection_t* applicationConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

XcbHotkeyRegistrar::XcbHotkeyRegistrar(QObject* parent)
    : XcbHotkeyRegistrar(applicationConnection(), QGuiApplication::platformName(), parent) {
    applicationConnection_ = connection_ != nullptr;
}

XcbHotkeyRegistrar::XcbHotkeyRegistrar(xcb_connection_t* connection, QString platformName, QObject* parent)
    : QObject(parent), connection_(connection), platformName_(std::move(platformName)) {}

XcbHotkeyRegistrar::~XcbHotkeyRegistrar() {
    unregisterAll();
    if (filterInstalled_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

xcb_connection_t* XcbHotkeyRegistrar::connection() const {
    // The application closes its connection when it goes; a registrar kept longer must not use it.
    if (applicationConnection_ && !qGuiApp) return nullptr;
    return connection_;
}

std::optional<QString> XcbHotkeyRegistrar::unavailableText() const {
    if (connection_) return std::nullopt;
    if (platformName_.contains(QStringLiteral("wayland"), Qt::CaseInsensitive)) {
        return QStringLiteral("注册失败：当前桌面（Wayland）不允许应用注册全局快捷键");
    }
    return QStringLiteral("注册失败：当前桌面不允许应用注册全局快捷键");
}

std::set<GlobalHotkeyAction> XcbHotkeyRegistrar::registerBindings(const HotkeyBindings& bindings) {
    unregisterAll();
    bindings_ = bindings;
    std::set<GlobalHotkeyAction> failed;
    if (bindings.empty()) return failed;
    xcb_connection_t* const connection = this->connection();
    if (!connection) {
        for (const auto& [action, combo] : bindings) failed.insert(action);
        return failed;
    }
    if (!filterInstalled_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    const XcbHotkeyKeymap keymap = XcbHotkeyKeymap::read(connection);
    const std::uint16_t numLock = xcbNumLockMask(connection, keymap);
    const std::set<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK, numLock,
                                           static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
    const std::vector<xcb_window_t> roots = xcbRoots(connection);

    for (const GlobalHotkeyAction action : allGlobalHotkeyActions) {
        const auto found = bindings.find(action);
        if (found == bindings.end()) continue;
        const HotkeyCombo& combo = found->second;
        const auto keysym = HotkeyKeys::keysym(HotkeyKeys::name(combo.keyCode).value_or(combo.key));
        const std::vector<std::uint8_t> keycodes = keysym ? keymap.keycodes(*keysym) : std::vector<std::uint8_t>{};
        if (keycodes.empty()) {
            qCWarning(Log::app()) << "global hotkey" << toWire(action).data() << "has no key on this keyboard";
            failed.insert(action);
            continue;
        }
        const std::uint16_t modifiers = xcbHotkeyMask(combo.modifiers);
        std::vector<Grab> wanted;
        std::vector<xcb_void_cookie_t> cookies;
        for (const xcb_window_t root : roots) {
            for (const std::uint8_t keycode : keycodes) {
                for (const std::uint16_t variant : variants) {
                    wanted.push_back({action, root, keycode, modifiers, variant});
                    cookies.push_back(xcb_grab_key_checked(connection, 0, root, modifiers | variant, keycode,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
                }
            }
        }
        bool refused = false;
        for (const xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                refused = true;
                std::free(error);
            }
        }
        if (refused) {
            // Another client holds it (BadAccess). Ungrabbing what is not ours changes nothing.
            qCInfo(Log::app()) << "global hotkey" << toWire(action).data() << "is held by another client";
            for (const Grab& grab : wanted) {
                xcb_ungrab_key(connection, grab.keycode, grab.root, grab.modifiers | grab.variant);
            }
            failed.insert(action);
            continue;
        }
        grabs_.insert(grabs_.end(), wanted.begin(), wanted.end());
    }
    xcb_flush(connection);
    return failed;
}

void XcbHotkeyRegistrar::unregisterAll() {
    ungrabAll();
    bindings_.clear();
}

void XcbHotkeyRegistrar::ungrabAll() {
    ++generation_;
    heldKeycode_.reset();
    heldReleaseTime_.reset();
    xcb_connection_t* const connection = this->connection();
    if (!connection || grabs_.empty()) {
        grabs_.clear();
        return;
    }
    for (const Grab& grab : grabs_) xcb_ungrab_key(connection, grab.keycode, grab.root, grab.modifiers | grab.variant);
    grabs_.clear();
    xcb_flush(connection);
}

std::optional<std::uint32_t> XcbHotkeyRegistrar::unshiftedKeysym(std::uint32_t keycode) const {
    xcb_connection_t* const connection = this->connection();
    if (!connection || keycode > 0xff) return std::nullopt;
    const XcbHotkeyKeymap keymap = XcbHotkeyKeymap::read(connection);
    if (keycode < keymap.firstKeycode || keycode - keymap.firstKeycode >= keymap.keyCount()) return std::nullopt;
    const std::uint32_t keysym = keymap.at(keycode - keymap.firstKeycode, 0);
    if (keysym == 0) return std::nullopt;
    return keysym;
}

std::optional<GlobalHotkeyAction> XcbHotkeyRegistrar::grabbedAction(std::uint32_t root, std::uint8_t keycode,
                                                                    std::uint16_t state) const {
    for (const Grab& grab : grabs_) {
        if (grab.root == root && grab.keycode == keycode && (state & hotkeyModifierMask) == grab.modifiers) {
            return grab.action;
        }
    }
    return std::nullopt;
}

bool XcbHotkeyRegistrar::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        // The keys' codes may have moved: grab the same combinations again. Qt reads the event too.
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (mapping->request != XCB_MAPPING_POINTER && !bindings_.empty()) regrabLater();
        return false;
    }
    if (grabs_.empty()) return false;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    // A press and a release share one layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != key->root) return false;
    if (type == XCB_KEY_RELEASE) {
        if (heldKeycode_ != key->detail) return false;
        // X's key repeat sends a release and a press with one time stamp; only a
        // press at another time shows the key was really let go.
        heldReleaseTime_ = key->time;
        return true;
    }
    const auto action = grabbedAction(key->root, key->detail, key->state);
    if (!action) return false;
    if (heldKeycode_ == key->detail && (!heldReleaseTime_ || *heldReleaseTime_ == key->time)) {
        heldReleaseTime_.reset();
        return true;  // the key's repeat
    }
    heldKeycode_ = key->detail;
    heldReleaseTime_.reset();
    deliverLater(*action);
    return true;
}

void XcbHotkeyRegistrar::regrabLater() {
    if (regrabPosted_) return;
    regrabPosted_ = true;
    // After Qt has read the new keymap too; several notices in a row grab once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            regrabPosted_ = false;
            if (bindings_.empty()) return;
            const HotkeyBindings bindings = bindings_;
            const std::set<GlobalHotkeyAction> failed = registerBindings(bindings);
            if (!failed.empty()) {
                qCWarning(Log::app()) << "global hotkeys: after a keyboard mapping change" << failed.size()
                                      << "combinations could not be grabbed again";
            }
        },
        Qt::QueuedConnection);
}

void XcbHotkeyRegistrar::deliverLater(GlobalHotkeyAction action) {
    const std::uint64_t generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, action, generation] {
            if (generation != generation_ || !onHotkey_) return;
            onHotkey_(action);
        },
        Qt::QueuedConnection);
}

}  // namespace qiv
