#include "SettingsFeature/Hotkeys/HotkeyRules.h"
#include "SettingsFeature/System/XcbHotkeyRegistrar.h"

#include <QtGui/qguiapplication_platform.h>
#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace qiv {
namespace {

using A = GlobalHotkeyAction;
using M = ShellModifier;

const std::set<M> xcbHotkeyTestAll3{M::Control, M::Option, M::Command};

HotkeyBindings xcbHotkeyTestDefaults() {
    return {{A::ToggleConnection, *HotkeyRules::defaultCombo(A::ToggleConnection)},
            {A::ToggleMainWindow, *HotkeyRules::defaultCombo(A::ToggleMainWindow)}};
}

// Presses keys as a user would: through the X server's test extension.
void xcbHotkeyTestKey(const QString& keys) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    ASSERT_TRUE(xdotool.waitForFinished(10000)) << "xdotool did not finish";
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// Runs the event loop until `done`; the deadline only ends a failing test.
bool xcbHotkeyTestSpinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

xcb_connection_t* xcbHotkeyTestConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The lock modifiers X reports as held now.
std::uint16_t xcbHotkeyTestLockState() {
    xcb_connection_t* connection = xcbHotkeyTestConnection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr), &std::free);
    return pointer ? pointer->mask & (XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2) : 0;
}

// The first key code whose unshifted symbol is `keysym`; 0 when none.
std::uint8_t xcbHotkeyTestKeycode(const XcbHotkeyRegistrar& registrar, std::uint32_t keysym) {
    for (std::uint32_t keycode = 8; keycode < 256; ++keycode) {
        if (registrar.unshiftedKeysym(keycode) == keysym) return static_cast<std::uint8_t>(keycode);
    }
    return 0;
}

struct XcbHotkeyRegistrarX11 : ::testing::Test {
    void SetUp() override {
        if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display (scripts/with-xvfb)";
        locksOff();
    }
    void TearDown() override {
        if (QGuiApplication::platformName() == u"xcb") locksOff();
    }
    // Other tests on the same display may leave a lock on (xdotool turns Num Lock on for keypad keys).
    static void locksOff() {
        const std::uint16_t locks = xcbHotkeyTestLockState();
        if (locks & XCB_MOD_MASK_LOCK) xcbHotkeyTestKey(QStringLiteral("Caps_Lock"));
        if (locks & XCB_MOD_MASK_2) xcbHotkeyTestKey(QStringLiteral("Num_Lock"));
    }

    std::vector<A> delivered;
    void listen(XcbHotkeyRegistrar& registrar) {
        registrar.setOnHotkey([this](A action) {
            // Always on the main thread, outside X's dispatch.
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            delivered.push_back(action);
        });
    }
};

TEST_F(XcbHotkeyRegistrarX11, DeliversEachPressOnceWhateverTheLocks) {
    XcbHotkeyRegistrar registrar;
    listen(registrar);
    EXPECT_FALSE(registrar.unavailableText());
    EXPECT_TRUE(registrar.registerBindings(xcbHotkeyTestDefaults()).empty());
    struct Case {
        const char* name;
        const char* toggle;
        std::uint16_t locks;
    };
    for (const Case& c : {Case{"no locks", nullptr, 0}, Case{"Num Lock", "Num_Lock", XCB_MOD_MASK_2},
                          Case{"Num Lock and Caps Lock", "Caps_Lock", XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK},
                          Case{"Caps Lock", "Num_Lock", XCB_MOD_MASK_LOCK}}) {
        SCOPED_TRACE(c.name);
        if (c.toggle) xcbHotkeyTestKey(QString::fromUtf8(c.toggle));
        ASSERT_EQ(xcbHotkeyTestLockState(), c.locks);
        delivered.clear();
        xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+v"));
        xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+b"));
        // X keeps the order: once B is here, every V there was is here too.
        ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return delivered.size() >= 2; }));
        EXPECT_EQ(delivered, (std::vector<A>{A::ToggleConnection, A::ToggleMainWindow}));
    }
    // Other modifiers are another combination.
    delivered.clear();
    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+shift+v"));
    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+b"));
    ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered, std::vector<A>{A::ToggleMainWindow});
}

TEST_F(XcbHotkeyRegistrarX11, AnotherClientsGrabFailsOnlyThatAction) {
    // A second X client holds Super+Ctrl+Alt+B, without lock variants.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> other(xcb_connect(nullptr, nullptr),
                                                                             &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(other.get()), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other.get())).data->root;
    const std::uint8_t keycodeB = xcbHotkeyTestKeycode(XcbHotkeyRegistrar(), 0x62);
    ASSERT_NE(keycodeB, 0);
    const std::uint16_t mask = XCB_MOD_MASK_4 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    ASSERT_EQ(xcb_request_check(other.get(), xcb_grab_key_checked(other.get(), 0, root, mask, keycodeB,
                                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
              nullptr);

    {
        XcbHotkeyRegistrar registrar;
        listen(registrar);
        EXPECT_EQ(registrar.registerBindings(xcbHotkeyTestDefaults()), std::set<A>{A::ToggleMainWindow});
        xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+b"));
        xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+v"));
        ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return !delivered.empty(); }));
        EXPECT_EQ(delivered, std::vector<A>{A::ToggleConnection});
        // The press of B went to the client that holds it.
        bool otherGotB = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(other.get())) {
            otherGotB |= (event->response_type & 0x7f) == XCB_KEY_PRESS &&
                         reinterpret_cast<xcb_key_press_event_t*>(event)->detail == keycodeB;
            std::free(event);
        }
        EXPECT_TRUE(otherGotB);
        // The refused action left none of its lock variants behind.
        xcb_ungrab_key(other.get(), keycodeB, root, mask);
        xcb_flush(other.get());
        xcbHotkeyTestKey(QStringLiteral("num_lock"));
        delivered.clear();
        xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+b"));
        xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+v"));
        ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return !delivered.empty(); }));
        EXPECT_EQ(delivered, std::vector<A>{A::ToggleConnection});
    }
    // Released: every grab is free for another client again.
    for (const std::uint16_t variant : {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_2}}) {
        xcb_generic_error_t* error =
            xcb_request_check(other.get(), xcb_grab_key_checked(other.get(), 0, root, mask | variant, keycodeB,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        EXPECT_EQ(error, nullptr);
        std::free(error);
    }
}

TEST_F(XcbHotkeyRegistrarX11, NothingArrivesAfterUnregisterAll) {
    XcbHotkeyRegistrar registrar;
    listen(registrar);
    // A second registrar with Super+Ctrl+Alt+K marks the point by which a press of V would have come.
    XcbHotkeyRegistrar marker;
    std::vector<A> marked;
    marker.setOnHotkey([&](A action) { marked.push_back(action); });
    ASSERT_TRUE(marker.registerBindings({{A::SpeedTest, {40, QStringLiteral("k"), xcbHotkeyTestAll3}}}).empty());
    ASSERT_TRUE(registrar.registerBindings(xcbHotkeyTestDefaults()).empty());

    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+v"));
    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+k"));
    ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return !marked.empty(); }));
    EXPECT_EQ(delivered, std::vector<A>{A::ToggleConnection});

    registrar.unregisterAll();
    delivered.clear();
    marked.clear();
    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+v"));
    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+b"));
    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+k"));
    ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return !marked.empty(); }));
    EXPECT_TRUE(delivered.empty());

    // An empty map is an unregisterAll too; the same map again registers again.
    EXPECT_TRUE(registrar.registerBindings(xcbHotkeyTestDefaults()).empty());
    EXPECT_TRUE(registrar.registerBindings({}).empty());
    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+v"));
    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+k"));
    ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return marked.size() == 2; }));
    EXPECT_TRUE(delivered.empty());
}

TEST_F(XcbHotkeyRegistrarX11, CountsAHeldKeyOnceAndDropsAPressOnItsWayWhenTheRegistrationsChange) {
    XcbHotkeyRegistrar registrar;
    listen(registrar);
    ASSERT_TRUE(registrar.registerBindings(xcbHotkeyTestDefaults()).empty());
    xcb_connection_t* connection = xcbHotkeyTestConnection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::uint8_t keycodeV = xcbHotkeyTestKeycode(registrar, 0x76);
    ASSERT_NE(keycodeV, 0);
    // Events as X hands them to the application's filters, with Num Lock on.
    // X's repeat is a release and a press at one time; a real press comes later.
    xcb_timestamp_t time = 1000;
    const auto send = [&](std::uint8_t type, bool repeat = false) {
        xcb_key_press_event_t event{};
        event.response_type = type;
        if (!repeat && type == XCB_KEY_PRESS) time += 40;
        event.time = time;
        event.detail = keycodeV;
        event.root = root;
        event.event = root;
        event.state = XCB_MOD_MASK_4 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2;
        qintptr result = 0;
        return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
    };
    EXPECT_TRUE(send(XCB_KEY_PRESS));
    EXPECT_TRUE(send(XCB_KEY_PRESS, true));  // a repeat without releases (detectable repeat)
    for (int i = 0; i < 5; ++i) {            // X's usual repeat while the key is held
        EXPECT_TRUE(send(XCB_KEY_RELEASE));
        EXPECT_TRUE(send(XCB_KEY_PRESS, true));
    }
    EXPECT_TRUE(delivered.empty());  // never inside the dispatch
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, std::vector<A>{A::ToggleConnection});
    EXPECT_TRUE(send(XCB_KEY_RELEASE));
    EXPECT_TRUE(send(XCB_KEY_PRESS));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, (std::vector<A>{A::ToggleConnection, A::ToggleConnection}));
    EXPECT_TRUE(send(XCB_KEY_RELEASE));

    // Posted, then the registrations change before it runs: dropped.
    delivered.clear();
    EXPECT_TRUE(send(XCB_KEY_PRESS));
    ASSERT_TRUE(registrar.registerBindings(xcbHotkeyTestDefaults()).empty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(send(XCB_KEY_PRESS));
    registrar.unregisterAll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.empty());
    // Nothing grabbed: the event is not the registrar's.
    EXPECT_FALSE(send(XCB_KEY_PRESS));
}

// Counts the presses of one key X hands to the application, before the registrar sees them.
class XcbHotkeyTestPressCounter final : public QAbstractNativeEventFilter {
public:
    explicit XcbHotkeyTestPressCounter(std::uint8_t keycode) : keycode_(keycode) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~XcbHotkeyTestPressCounter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_KEY_PRESS &&
            reinterpret_cast<const xcb_key_press_event_t*>(event)->detail == keycode_) {
            ++presses;
        }
        return false;
    }
    int presses = 0;

private:
    std::uint8_t keycode_;
};

TEST_F(XcbHotkeyRegistrarX11, AKeyHeldPastTheRepeatDelayActsOnce) {
    XcbHotkeyRegistrar registrar;
    listen(registrar);
    ASSERT_TRUE(registrar.registerBindings(xcbHotkeyTestDefaults()).empty());
    const std::uint8_t keycodeV = xcbHotkeyTestKeycode(registrar, 0x76);
    ASSERT_NE(keycodeV, 0);
    const XcbHotkeyTestPressCounter counter(keycodeV);
    // Held for a second: past X's repeat delay (660 ms by default), so X repeats it.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("keydown"), QStringLiteral("super+ctrl+alt+v"), QStringLiteral("sleep"),
                   QStringLiteral("1.2"), QStringLiteral("keyup"), QStringLiteral("super+ctrl+alt+v")});
    ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    // B marks the point by which every press of V has been handled.
    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+b"));
    ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return delivered.size() >= 2 || counter.presses > 1000; }));
    EXPECT_GT(counter.presses, 2) << "X did not repeat the held key";
    EXPECT_EQ(delivered, (std::vector<A>{A::ToggleConnection, A::ToggleMainWindow}));
    // A second press after the release acts again.
    delivered.clear();
    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+v"));
    ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered, std::vector<A>{A::ToggleConnection});
}

TEST_F(XcbHotkeyRegistrarX11, GrabsAgainWhenTheKeyboardMappingChanges) {
    XcbHotkeyRegistrar registrar;
    listen(registrar);
    ASSERT_TRUE(registrar.registerBindings(xcbHotkeyTestDefaults()).empty());
    xcb_connection_t* connection = xcbHotkeyTestConnection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Move V to a key code the keymap leaves empty, as a change of layout does.
    const std::uint8_t oldKeycode = xcbHotkeyTestKeycode(registrar, 0x76);
    std::uint8_t newKeycode = 0;
    for (std::uint32_t keycode = setup->max_keycode; keycode > setup->min_keycode; --keycode) {
        if (!registrar.unshiftedKeysym(keycode)) {
            newKeycode = static_cast<std::uint8_t>(keycode);
            break;
        }
    }
    ASSERT_NE(oldKeycode, 0);
    ASSERT_NE(newKeycode, 0);
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> saved(
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, oldKeycode, 1), nullptr),
        &std::free);
    ASSERT_TRUE(saved);
    const int perKeycode = saved->keysyms_per_keycode;
    const std::vector<xcb_keysym_t> oldSyms(xcb_get_keyboard_mapping_keysyms(saved.get()),
                                            xcb_get_keyboard_mapping_keysyms(saved.get()) + perKeycode);
    const std::vector<xcb_keysym_t> none(static_cast<std::size_t>(perKeycode), 0);
    const auto map = [&](std::uint8_t keycode, const std::vector<xcb_keysym_t>& syms) {
        xcb_change_keyboard_mapping(connection, 1, keycode, static_cast<std::uint8_t>(perKeycode), syms.data());
    };
    // Other tests share this X server: the keymap goes back however this one ends.
    const std::shared_ptr<void> restore(nullptr, [&](void*) {
        map(oldKeycode, oldSyms);
        map(newKeycode, none);
        xcb_flush(connection);
        xcbHotkeyTestSpinUntil([&] { return registrar.unshiftedKeysym(oldKeycode) == 0x76u; });
    });
    map(newKeycode, oldSyms);
    map(oldKeycode, none);
    xcb_flush(connection);
    ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return registrar.unshiftedKeysym(newKeycode) == 0x76u; }));
    // The new grab is in place once another client can no longer take V's new key.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> other(xcb_connect(nullptr, nullptr),
                                                                             &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(other.get()), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other.get())).data->root;
    const std::uint16_t mask = XCB_MOD_MASK_4 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    const auto grabbedAgain = [&] {
        if (xcb_generic_error_t* error = xcb_request_check(
                other.get(), xcb_grab_key_checked(other.get(), 0, root, mask, newKeycode, XCB_GRAB_MODE_ASYNC,
                                                  XCB_GRAB_MODE_ASYNC))) {
            std::free(error);
            return true;
        }
        xcb_ungrab_key(other.get(), newKeycode, root, mask);
        xcb_flush(other.get());
        return false;
    };
    ASSERT_TRUE(xcbHotkeyTestSpinUntil(grabbedAgain));
    // xdotool types V on its new key now; only a new grab catches it.
    delivered.clear();
    xcbHotkeyTestKey(QStringLiteral("super+ctrl+alt+v"));
    ASSERT_TRUE(xcbHotkeyTestSpinUntil([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered, std::vector<A>{A::ToggleConnection});
}

TEST(XcbHotkeyRegistrarOffX, FailsEveryActionWithTheDesktopsText) {
    struct Case {
        const char* platform;
        const char* text;
    };
    for (const Case& c : {Case{"wayland", "注册失败：当前桌面（Wayland）不允许应用注册全局快捷键"},
                          Case{"wayland-egl", "注册失败：当前桌面（Wayland）不允许应用注册全局快捷键"},
                          Case{"offscreen", "注册失败：当前桌面不允许应用注册全局快捷键"}}) {
        XcbHotkeyRegistrar registrar(nullptr, QString::fromUtf8(c.platform));
        EXPECT_EQ(registrar.registerBindings(xcbHotkeyTestDefaults()),
                  (std::set<A>{A::ToggleConnection, A::ToggleMainWindow}));
        EXPECT_EQ(registrar.unavailableText(), QString::fromUtf8(c.text));
        EXPECT_TRUE(registrar.registerBindings({}).empty());
        EXPECT_EQ(registrar.unshiftedKeysym(55), std::nullopt);
    }
}

// Run again as a process of its own on the offscreen platform: the registrar
// finds no X connection there by itself.
TEST(XcbHotkeyRegistrarOffX, AnApplicationOffXFailsEveryAction) {
    if (qEnvironmentVariableIsSet("QIV_HOTKEY_TEST_OFFSCREEN")) {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        XcbHotkeyRegistrar registrar;
        EXPECT_EQ(registrar.registerBindings(xcbHotkeyTestDefaults()),
                  (std::set<A>{A::ToggleConnection, A::ToggleMainWindow}));
        EXPECT_EQ(registrar.unavailableText(), QStringLiteral("注册失败：当前桌面不允许应用注册全局快捷键"));
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QIV_HOTKEY_TEST_OFFSCREEN"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=XcbHotkeyRegistrarOffX.AnApplicationOffXFailsEveryAction")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

}  // namespace
}  // namespace qiv
