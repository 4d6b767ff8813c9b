#include "SettingsFeature/Hotkeys/HotkeyKeys.h"
#include "SettingsFeature/Hotkeys/HotkeyRecordingMonitor.h"
#include "SettingsFeature/Hotkeys/ShortcutSettingsModel.h"
#include "SettingsFeature/Store/InMemorySettingsStore.h"
#include "SettingsFeature/System/XcbHotkeyRegistrar.h"
#include "TestSupport/Patience.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QShortcut>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qiv {
namespace {

using A = GlobalHotkeyAction;
using M = ShellModifier;

// Holds nothing and refuses nothing: the recording is what is under test.
class RecordingMonitorTestRegistrar final : public GlobalHotkeyRegistrar {
public:
    std::set<GlobalHotkeyAction> registerBindings(const HotkeyBindings&) override { return {}; }
    void unregisterAll() override {}
};

// A window with a focused text field and a window shortcut on Ctrl+V, and
// the page's wiring of model and monitor: the monitor runs while the model records.
struct RecordingMonitorTestPage {
    InMemorySettingsStore store;
    RecordingMonitorTestRegistrar registrar;
    ShortcutSettingsModel model{store, registrar, [](A) { return true; }};
    HotkeyRecordingMonitor monitor;
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    int shortcutFired = 0;
    int deactivated = 0;

    RecordingMonitorTestPage() {
        (new QVBoxLayout(&window))->addWidget(field);
        auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+B")), &window);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcutFired; });
        QObject::connect(&model, &ShortcutSettingsModel::changed, [this] {
            if (model.recording() && !monitor.isInstalled()) {
                monitor.start([this](const HotkeyKeyPress& press) { return model.handle(press); },
                              [this](const std::set<M>& held) { model.updateHeldModifiers(held); },
                              [this] {
                                  ++deactivated;
                                  model.applicationResignedActive();
                              });
            } else if (!model.recording()) {
                monitor.stop();
            }
        });
        model.apply();
        window.resize(320, 80);
        window.show();
        window.activateWindow();
        field->setFocus();
    }
};

TEST(HotkeyRecordingMonitor, NamesAPressByItsUnshiftedKey) {
    HotkeyRecordingMonitor monitor;
    struct Case {
        int key;
        Qt::KeyboardModifiers flags;
        std::uint16_t code;
        std::set<M> modifiers;
    };
    const auto unknown = HotkeyKeys::unknownCode;
    for (const Case& c : {
             Case{Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier, 18, {M::Shift, M::Command}},
             Case{Qt::Key_Plus, Qt::ShiftModifier | Qt::ControlModifier, 24, {M::Shift, M::Command}},
             Case{Qt::Key_A,
                  Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier,
                  0,
                  {M::Control, M::Option, M::Command}},
             Case{Qt::Key_F13, Qt::MetaModifier, 105, {M::Control}},
             Case{Qt::Key_Backspace, Qt::NoModifier, HotkeyKeys::deleteCode, {}},
             Case{Qt::Key_Escape, Qt::NoModifier, HotkeyKeys::escapeCode, {}},
             Case{Qt::Key_Delete, Qt::ControlModifier, 117, {M::Command}},
             Case{Qt::Key_1, Qt::KeypadModifier | Qt::ControlModifier, unknown, {M::Command}},
             Case{Qt::Key_Print, Qt::ControlModifier, unknown, {M::Command}},
             // Qt reports a modifier key's own modifier as held while it goes down.
             Case{Qt::Key_Control, Qt::NoModifier, 55, {M::Command}},
             Case{Qt::Key_Super_L, Qt::NoModifier, 59, {}},
             Case{Qt::Key_NumLock, Qt::KeypadModifier, 63, {}},
         }) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.flags);
        EXPECT_EQ(monitor.press(event), (HotkeyKeyPress{c.code, c.modifiers})) << std::hex << c.key;
    }
}

TEST(HotkeyRecordingMonitor, SwallowsEveryKeyDownOfARecordingAndNothingAfter) {
    RecordingMonitorTestPage page;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.window, qiv::test::patienceMs));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Before the recording Ctrl+B is the window's shortcut.
    QTest::keyClick(page.field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(page.shortcutFired, 1);

    page.model.startRecording(A::OpenSearch);
    ASSERT_TRUE(page.monitor.isInstalled());
    QTest::keyClick(page.field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(page.model.recordingError(), QStringLiteral("「Ctrl+V」已用作本应用菜单「粘贴」，请换一个组合"));
    QTest::keyClick(page.field, Qt::Key_X);
    EXPECT_EQ(page.model.recordingError(), QStringLiteral("组合键需要包含 Ctrl 或 Super（只用 Alt / Shift 会截走输入的字符）"));
    // Escape with a modifier is judged, not a cancel.
    QTest::keyClick(page.field, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(page.model.recording(), A::OpenSearch);
    EXPECT_EQ(page.field->text(), QString());

    // Held modifiers, as keys go down and up.
    QTest::keyPress(page.field, Qt::Key_Control);
    EXPECT_EQ(page.model.heldModifiers(), std::set<M>{M::Command});
    QTest::keyPress(page.field, Qt::Key_Meta, Qt::ControlModifier);
    EXPECT_EQ(page.model.heldModifiers(), (std::set<M>{M::Control, M::Command}));
    QTest::keyRelease(page.field, Qt::Key_Meta, Qt::ControlModifier | Qt::MetaModifier);
    QTest::keyRelease(page.field, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(page.model.heldModifiers(), std::set<M>{});

    // Ctrl+B, the window's shortcut, becomes the hotkey without firing.
    QTest::keyClick(page.field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(page.shortcutFired, 1);
    EXPECT_EQ(page.model.recording(), std::nullopt);
    EXPECT_EQ(page.model.combo(A::OpenSearch), (HotkeyCombo{11, QStringLiteral("b"), {M::Command}}));
    EXPECT_FALSE(page.monitor.isInstalled());
    EXPECT_EQ(page.field->text(), QString());

    // Bare Backspace clears, bare Escape cancels; both are swallowed.
    page.field->setText(QStringLiteral("ab"));
    page.field->end(false);
    page.model.startRecording(A::ToggleConnection);
    QTest::keyClick(page.field, Qt::Key_Backspace);
    EXPECT_EQ(page.model.toast(), QStringLiteral("已清除"));
    EXPECT_EQ(page.model.combo(A::ToggleConnection), std::nullopt);
    page.model.startRecording(A::ToggleMainWindow);
    QTest::keyClick(page.field, Qt::Key_Escape);
    EXPECT_EQ(page.model.recording(), std::nullopt);
    EXPECT_EQ(page.field->text(), QStringLiteral("ab"));

    // After the recording keys reach the window again.
    QTest::keyClick(page.field, Qt::Key_Backspace);
    QTest::keyClick(page.field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(page.field->text(), QStringLiteral("a"));
    EXPECT_EQ(page.shortcutFired, 2);
}

void recordingMonitorTestKey(const QString& keys) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

bool recordingMonitorTestSpinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(HotkeyRecordingMonitorX11, NamesRealKeysByTheKeymapAndEndsWhenTheApplicationIsLeft) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display (scripts/with-xvfb)";
    RecordingMonitorTestPage page;
    XcbHotkeyRegistrar keymap;
    page.monitor.setKeysymLookup([&keymap](std::uint32_t keycode) { return keymap.unshiftedKeysym(keycode); });
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.window, qiv::test::patienceMs));

    page.model.startRecording(A::SpeedTest);
    // Shift+1 types "!", and is recorded as the key "1" with Shift.
    recordingMonitorTestKey(QStringLiteral("ctrl+super+shift+1"));
    ASSERT_TRUE(recordingMonitorTestSpinUntil([&] { return !page.model.recording(); }));
    EXPECT_EQ(page.model.combo(A::SpeedTest),
              (HotkeyCombo{18, QStringLiteral("1"), {M::Control, M::Shift, M::Command}}));

    // The keypad's keys are not in the table.
    page.model.startRecording(A::SpeedTest);
    recordingMonitorTestKey(QStringLiteral("ctrl+KP_1"));
    ASSERT_TRUE(recordingMonitorTestSpinUntil([&] { return page.model.recordingError().has_value(); }));
    EXPECT_EQ(page.model.recordingError(), QStringLiteral("不支持这个按键，请换一个组合"));
    EXPECT_EQ(page.field->text(), QString());

    // Leaving the application ends the recording.
    page.window.hide();
    ASSERT_TRUE(recordingMonitorTestSpinUntil([&] { return !page.model.recording(); }));
    EXPECT_EQ(page.deactivated, 1);
    EXPECT_FALSE(page.monitor.isInstalled());
}

}  // namespace
}  // namespace qiv
