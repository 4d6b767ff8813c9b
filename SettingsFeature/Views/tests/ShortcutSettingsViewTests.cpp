#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivToast.h"
#include "SettingsFeature/Hotkeys/HotkeyKeys.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Hotkeys/ShortcutSettingsView.h"
#include "SettingsFeature/Views/Kit/HotkeyKeyCap.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsToggle.h"
#include "SettingsFeature/tests/SettingsFeatureFakes.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"

#include <QtGui/QClipboard>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using A = GlobalHotkeyAction;

void shortcutPageTestSettle() {
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

const QStringList shortcutPageTestConnectionCaps{"Super", "Ctrl", "Alt", "V"};

// The page in a window beside a text field that has the focus, as a field of
// the main window would, over a feature on fakes with its hotkeys applied.
class ShortcutSettingsViewTest : public ::testing::Test {
protected:
    void make() {
        feature = world.make();
        feature->shortcuts().apply();
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        field = new QLineEdit(window.get());
        field->setObjectName(QStringLiteral("shortcutPageTestField"));
        column->addWidget(field);
        view = new ShortcutSettingsView(feature->shortcuts(), clock, &world.hotkeys, window.get());
        column->addWidget(view, 1);
        window->resize(760, 560);
    }

    void show(const char* name) {
        showAndGrab(*window, QString::fromLatin1(name));
        window->activateWindow();
        field->setFocus();
        shortcutPageTestSettle();
    }

    ShortcutSettingsRow& row(A action) const { return *view->row(action); }

    void click(A action) {
        QTest::mouseClick(&row(action), Qt::LeftButton, {}, row(action).rect().center());
        shortcutPageTestSettle();
    }

    ~ShortcutSettingsViewTest() override {
        window.reset();
        feature.reset();
    }

    test::SettingsFeatureFakeWorld world;
    test::ManualClock clock;
    std::unique_ptr<SettingsFeature> feature;
    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    ShortcutSettingsView* view = nullptr;
};

// Off: every row dimmed and deaf to clicks, the note instead of the warning,
// and an invalid override still names its refusal in the desktop's key names.
TEST_F(ShortcutSettingsViewTest, OffStateDimsTheRowsAndShowsTheNote) {
    world.store.setHotkeysEnabled(false);
    // Ctrl+T is the menu's new tab.
    // Ctrl+Shift+D is a common browser's bookmark-all: a warning, once on.
    world.store.setHotkeyOverrides(
        {{A::SpeedTest, HotkeyCombo{17, QStringLiteral("t"), {ShellModifier::Command}}},
         {A::NewIncognitoWindow, HotkeyCombo{*HotkeyKeys::keyCode(QStringLiteral("d")), QStringLiteral("d"),
                                             {ShellModifier::Shift, ShellModifier::Command}}}});
    make();
    show("hotkeys-off");

    EXPECT_FALSE(view->toggle().isChecked());
    ASSERT_NE(view->offNote(), nullptr);
    EXPECT_EQ(view->offNote()->text(), SettingsStrings::hotkeysOffNote());
    EXPECT_EQ(view->warningText(), std::nullopt);
    EXPECT_TRUE(view->resetButton().isEnabled()) << "an override exists";
    for (const A action : allGlobalHotkeyActions) {
        EXPECT_FALSE(row(action).isEnabled()) << toWire(action);
        auto* dim = qobject_cast<QGraphicsOpacityEffect*>(row(action).graphicsEffect());
        ASSERT_NE(dim, nullptr);
        EXPECT_DOUBLE_EQ(dim->opacity(), 0.45);
    }
    EXPECT_EQ(row(A::ToggleConnection).capTexts(), shortcutPageTestConnectionCaps);
    EXPECT_EQ(row(A::ToggleConnection).accessibleName(), QStringLiteral("连接 / 断开 VPN，Super+Ctrl+Alt+V"));
    EXPECT_TRUE(row(A::OpenSearch).showsPlaceholder());
    EXPECT_EQ(row(A::SpeedTest).capTexts(), (QStringList{"Ctrl", "T"}));
    EXPECT_TRUE(row(A::SpeedTest).secondLine().startsWith(QStringLiteral("未生效：")));
    EXPECT_TRUE(row(A::SpeedTest).secondLine().contains(QStringLiteral("Ctrl+T"))) << row(A::SpeedTest).secondLine().toStdString();
    EXPECT_FALSE(row(A::SpeedTest).secondLine().contains(QStringLiteral("⌘")));
    EXPECT_EQ(row(A::ToggleMainWindow).secondLine(), QString());

    click(A::OpenSearch);
    EXPECT_EQ(feature->shortcuts().recording(), std::nullopt);
    EXPECT_FALSE(view->monitor().isInstalled());

    // Turned on by the switch: the note goes and the rows wake.
    QTest::mouseClick(&view->toggle(), Qt::LeftButton, {}, view->toggle().rect().center());
    shortcutPageTestSettle();
    EXPECT_TRUE(feature->shortcuts().enabled());
    EXPECT_EQ(view->offNote(), nullptr);
    EXPECT_TRUE(row(A::OpenSearch).isEnabled());
    EXPECT_FALSE(world.hotkeys.held.empty());
    ASSERT_TRUE(feature->shortcuts().warning().has_value());
    ASSERT_TRUE(view->warningText().has_value());
    EXPECT_EQ(*view->warningText(), *feature->shortcuts().warning());
    EXPECT_TRUE(view->warningText()->contains(QStringLiteral("Ctrl+Shift+D"))) << view->warningText()->toStdString();
    showAndGrab(*window, QStringLiteral("hotkeys-warning"));
}

// A click records: the highlight without dividers on it and below it, held
// modifiers as caps, and a refused Ctrl+V that pastes nowhere.
TEST_F(ShortcutSettingsViewTest, RecordingShowsHeldModifiersAndSwallowsARefusedPaste) {
    make();
    QGuiApplication::clipboard()->setText(QStringLiteral("粘贴的文字"));
    show("hotkeys-on");
    EXPECT_FALSE(view->resetButton().isEnabled()) << "no overrides";

    click(A::OpenSearch);
    ASSERT_EQ(feature->shortcuts().recording(), A::OpenSearch);
    EXPECT_TRUE(view->monitor().isInstalled());
    EXPECT_TRUE(world.hotkeys.held.empty()) << "nothing grabbed while recording";
    EXPECT_TRUE(row(A::OpenSearch).look().recording);
    EXPECT_EQ(row(A::OpenSearch).secondLine(), QStringLiteral("正在录制… 请按下新的组合键，Esc 取消，Backspace 清除"));
    EXPECT_EQ(row(A::OpenSearch).look().secondColour, QivColors::Brand::focus);
    ASSERT_EQ(row(A::OpenSearch).capTexts(), QStringList{"…"});
    EXPECT_TRUE(row(A::OpenSearch).caps().front()->muted());
    std::vector<bool> dividers;
    for (const A action : allGlobalHotkeyActions) dividers.push_back(row(action).showsDivider());
    EXPECT_EQ(dividers, (std::vector<bool>{true, true, true, false, false, true}));
    showAndGrab(*window, QStringLiteral("hotkeys-recording"));
    window->activateWindow();
    field->setFocus();
    shortcutPageTestSettle();

    // QTest presses the modifiers named first, then the key.
    QTest::keyPress(field, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    shortcutPageTestSettle();
    EXPECT_EQ(row(A::OpenSearch).capTexts(), (QStringList{"Ctrl", "Alt", "…"}));
    showAndGrab(*window, QStringLiteral("hotkeys-recording-held"));
    window->activateWindow();
    field->setFocus();
    shortcutPageTestSettle();
    // Releases Alt, then the modifiers named.
    QTest::keyRelease(field, Qt::Key_Alt, Qt::ControlModifier);
    shortcutPageTestSettle();
    EXPECT_EQ(row(A::OpenSearch).capTexts(), QStringList{"…"});

    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    shortcutPageTestSettle();
    EXPECT_EQ(field->text(), QString()) << "the refused paste reached the field";
    EXPECT_EQ(feature->shortcuts().recording(), A::OpenSearch);
    EXPECT_EQ(row(A::OpenSearch).secondLine(), QStringLiteral("「Ctrl+V」已用作本应用菜单「粘贴」，请换一个组合"));
    EXPECT_EQ(row(A::OpenSearch).look().secondColour, QivColors::Text::danger);
    EXPECT_EQ(row(A::OpenSearch).capTexts(), QStringList{"…"});
    showAndGrab(*window, QStringLiteral("hotkeys-recording-refused"));
    window->activateWindow();
    field->setFocus();
    shortcutPageTestSettle();

    // A valid combination saves, ends the recording and grabs again.
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    shortcutPageTestSettle();
    EXPECT_EQ(feature->shortcuts().recording(), std::nullopt);
    EXPECT_FALSE(view->monitor().isInstalled());
    EXPECT_EQ(row(A::OpenSearch).capTexts(), (QStringList{"Super", "Ctrl", "Alt", "S"}));
    EXPECT_TRUE(world.hotkeys.held.contains(A::OpenSearch));
    EXPECT_TRUE(view->resetButton().isEnabled());
    EXPECT_EQ(field->text(), QString());

    // Typing reaches the field again.
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
}

// A bare Esc cancels and a bare Backspace clears, neither reaching the field;
// with a modifier held both go to the rules instead.
TEST_F(ShortcutSettingsViewTest, BareEscapeCancelsAndBareBackspaceClears) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool stillRecording;
        bool placeholder;
        std::optional<QString> toast;
    };
    const Case cases[] = {
        {"escape", Qt::Key_Escape, Qt::NoModifier, false, false, std::nullopt},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, false, true, SettingsStrings::hotkeyCleared()},
        {"ctrl-escape", Qt::Key_Escape, Qt::ControlModifier, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.store.setHotkeyOverrides({});
        make();
        field->setText(QStringLiteral("x"));
        show("hotkeys-escape-backspace");
        click(A::ToggleConnection);
        ASSERT_EQ(feature->shortcuts().recording(), A::ToggleConnection);
        QTest::keyClick(field, c.key, c.modifiers);
        shortcutPageTestSettle();
        EXPECT_EQ(field->text(), QStringLiteral("x")) << "the key reached the field";
        EXPECT_EQ(feature->shortcuts().recording().has_value(), c.stillRecording);
        EXPECT_EQ(view->monitor().isInstalled(), c.stillRecording);
        EXPECT_EQ(row(A::ToggleConnection).showsPlaceholder(), c.placeholder);
        if (!c.stillRecording && !c.placeholder) {
            EXPECT_EQ(row(A::ToggleConnection).capTexts(), shortcutPageTestConnectionCaps);
            EXPECT_TRUE(world.hotkeys.held.contains(A::ToggleConnection)) << "hotkeys work again";
        }
        if (c.stillRecording) EXPECT_FALSE(row(A::ToggleConnection).secondLine().isEmpty());
        EXPECT_EQ(view->toast().view() ? std::optional<QString>(view->toast().view()->text()) : std::nullopt,
                  c.toast);
        if (c.toast) {
            showAndGrab(*window, QStringLiteral("hotkeys-cleared"));
            clock.advance(std::chrono::seconds(3));
            shortcutPageTestSettle();
            EXPECT_EQ(feature->shortcuts().toast(), std::nullopt) << "consumed after 3 seconds";
        }
        // The page going ends a recording and removes its filter.
        window.reset();
        EXPECT_EQ(feature->shortcuts().recording(), std::nullopt);
        feature.reset();
    }
}

// Failed registrations keep their caps and say why: a clash, or a desktop
// that lets no application grab keys.
TEST_F(ShortcutSettingsViewTest, FailedRowsSayWhy) {
    world.hotkeys.refuse = {A::ToggleMainWindow};
    make();
    show("hotkeys-failed");
    EXPECT_EQ(row(A::ToggleMainWindow).capTexts(), (QStringList{"Super", "Ctrl", "Alt", "B"}));
    EXPECT_EQ(row(A::ToggleMainWindow).secondLine(), SettingsStrings::hotkeyRegistrationFailed());
    EXPECT_EQ(row(A::ToggleMainWindow).look().secondColour, QivColors::Text::warning);
    EXPECT_EQ(row(A::ToggleConnection).secondLine(), QString());

    window.reset();
    feature.reset();
    world.hotkeys.refuse = {A::ToggleConnection, A::ToggleMainWindow};
    world.hotkeys.unavailable = QStringLiteral("注册失败：当前桌面（Wayland）不允许应用注册全局快捷键");
    make();
    show("hotkeys-failed-wayland");
    for (const A action : {A::ToggleConnection, A::ToggleMainWindow}) {
        EXPECT_EQ(row(action).secondLine(), *world.hotkeys.unavailable) << toWire(action);
    }
    EXPECT_EQ(row(A::OpenSearch).secondLine(), QString()) << "no combination, nothing failed";
}

// The recording line names the clear and cancel keys as the key caps name
// them, and the row's spoken name says the same.
TEST_F(ShortcutSettingsViewTest, RecordingNamesBackspaceAsItsKeyCapDoes) {
    make();
    show("hotkeys-backspace-on");
    click(A::ToggleConnection);
    ASSERT_EQ(feature->shortcuts().recording(), A::ToggleConnection);
    const QString line = QStringLiteral("正在录制… 请按下新的组合键，Esc 取消，Backspace 清除");
    EXPECT_EQ(row(A::ToggleConnection).secondLine(), line);
    EXPECT_EQ(row(A::ToggleConnection).accessibleName(), QStringLiteral("连接 / 断开 VPN，") + line);
    showAndGrab(*window, QStringLiteral("hotkeys-recording-backspace"));
    window->activateWindow();
    field->setFocus();
    shortcutPageTestSettle();

    // Super+Ctrl+Backspace is free: recorded, and its last cap is the key the line names.
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier | Qt::MetaModifier);
    shortcutPageTestSettle();
    EXPECT_EQ(feature->shortcuts().recording(), std::nullopt);
    EXPECT_EQ(row(A::ToggleConnection).capTexts(), (QStringList{"Super", "Ctrl", "Backspace"}));
    EXPECT_TRUE(line.contains(row(A::ToggleConnection).capTexts().last() + QStringLiteral(" 清除")));
    EXPECT_EQ(row(A::ToggleConnection).accessibleName(), QStringLiteral("连接 / 断开 VPN，Super+Ctrl+Backspace"));
    showAndGrab(*window, QStringLiteral("hotkeys-recorded-backspace"));
}

// A press is named from the desktop's keymap, whatever key Qt makes of it.
TEST_F(ShortcutSettingsViewTest, ARecordedPressIsNamedFromTheKeymap) {
    world.hotkeys.keymap = {{39, 0x73}};  // this layout's key 39 types "s"
    make();
    show("hotkeys-keymap");
    click(A::OpenSearch);
    ASSERT_EQ(feature->shortcuts().recording(), A::OpenSearch);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, 39,
                    0, 0);
    QApplication::sendEvent(field, &press);
    shortcutPageTestSettle();
    EXPECT_EQ(feature->shortcuts().recording(), std::nullopt);
    EXPECT_EQ(row(A::OpenSearch).capTexts(), (QStringList{"Super", "Ctrl", "Alt", "S"}));
}

}  // namespace
}  // namespace qiv
