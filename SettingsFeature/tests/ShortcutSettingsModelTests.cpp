#include "SettingsFeature/Hotkeys/HotkeyKeys.h"
#include "SettingsFeature/Hotkeys/ShortcutSettingsModel.h"
#include "SettingsFeature/Store/InMemorySettingsStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qiv {
namespace {

using M = ShellModifier;
using A = GlobalHotkeyAction;

// Records every call; refuses the actions in `refuse`, as X refuses a grab another client holds.
class ShortcutModelTestRegistrar final : public GlobalHotkeyRegistrar {
public:
    std::set<GlobalHotkeyAction> registerBindings(const HotkeyBindings& bindings) override {
        calls.push_back("register");
        held.clear();
        std::set<GlobalHotkeyAction> failed;
        for (const auto& [action, combo] : bindings) {
            if (refuse.contains(action)) {
                failed.insert(action);
            } else {
                held.emplace(action, combo);
            }
        }
        return failed;
    }
    void unregisterAll() override {
        calls.push_back("unregisterAll");
        held.clear();
    }
    std::optional<QString> unavailableText() const override { return unavailable; }

    std::set<GlobalHotkeyAction> refuse;
    std::optional<QString> unavailable;
    HotkeyBindings held;
    std::vector<std::string> calls;
};

const std::set<M> shortcutModelTestAll3{M::Control, M::Option, M::Command};
const HotkeyCombo shortcutModelTestV{9, QStringLiteral("v"), shortcutModelTestAll3};
const HotkeyCombo shortcutModelTestB{11, QStringLiteral("b"), shortcutModelTestAll3};

HotkeyKeyPress shortcutModelTestPress(const char* key, std::set<M> modifiers) {
    return {*HotkeyKeys::keyCode(QString::fromUtf8(key)), std::move(modifiers)};
}

struct ShortcutModelTestFixture : ::testing::Test {
    InMemorySettingsStore store;
    ShortcutModelTestRegistrar registrar;
    std::optional<ShortcutSettingsModel> model;
    std::vector<HotkeyBindings> published;

    void make() {
        model.emplace(store, registrar, [](GlobalHotkeyAction) { return true; });
        QObject::connect(&*model, &ShortcutSettingsModel::registeredChanged,
                         [this](const HotkeyBindings& registered) { published.push_back(registered); });
    }
    // The invariants of every state: what the model says it holds is what the registrar holds.
    void expectConsistent() const {
        EXPECT_EQ(model->registered(), registrar.held);
        for (const auto& [action, combo] : model->registered()) EXPECT_FALSE(model->failed().contains(action));
        if (!model->enabled() || model->recording()) {
            EXPECT_TRUE(model->registered().empty());
            EXPECT_TRUE(registrar.held.empty());
        }
    }
};

TEST_F(ShortcutModelTestFixture, RegistersNothingUntilApplyThenTheValidDefaults) {
    make();
    EXPECT_TRUE(registrar.calls.empty());
    EXPECT_EQ(model->bindings(),
              (HotkeyBindings{{A::ToggleConnection, shortcutModelTestV}, {A::ToggleMainWindow, shortcutModelTestB}}));
    EXPECT_TRUE(model->invalidReasons().empty());
    model->apply();
    EXPECT_EQ(registrar.calls, std::vector<std::string>{"register"});
    EXPECT_EQ(model->registered(), model->bindings());
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published.back().at(A::ToggleMainWindow), shortcutModelTestB);
    expectConsistent();
}

TEST_F(ShortcutModelTestFixture, ReviewKeepsTheEarlierActionAndNamesTheCodesKey) {
    store.setHotkeyOverrides({
        {A::SpeedTest, shortcutModelTestV},
        // A stored name that disagrees with its code: the code wins.
        {A::OpenSearch, HotkeyCombo{40, QStringLiteral("q"), {M::Control, M::Shift, M::Command}}},
        {A::ToggleMainWindow, HotkeyCleared{}},
        // Refused by the rules: Ctrl+T is the menu's new tab.
        {A::NewIncognitoWindow, HotkeyCombo{17, QStringLiteral("t"), {M::Command}}},
    });
    make();
    model->apply();
    const HotkeyCombo search{40, QStringLiteral("k"), {M::Control, M::Shift, M::Command}};
    EXPECT_EQ(model->combo(A::OpenSearch), search);
    EXPECT_EQ(model->combo(A::ToggleMainWindow), std::nullopt);
    EXPECT_EQ(model->combo(A::SpeedTest), shortcutModelTestV);
    EXPECT_EQ(model->bindings(), (HotkeyBindings{{A::ToggleConnection, shortcutModelTestV}, {A::OpenSearch, search}}));
    EXPECT_EQ(model->invalidReasons(),
              (std::map<A, QString>{
                  {A::NewIncognitoWindow, QStringLiteral("「Ctrl+T」已用作本应用菜单「新建标签页」，请换一个组合")},
                  {A::SpeedTest, QStringLiteral("「Super+Ctrl+Alt+V」已用于「连接 / 断开 VPN」，请换一个组合")},
              }));
    // Invalid combinations never reach the registrar.
    EXPECT_EQ(registrar.held, model->bindings());
    expectConsistent();
}

TEST_F(ShortcutModelTestFixture, FollowsTheStateTable) {
    make();
    model->apply();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool enabled;
        std::optional<A> recording;
        std::size_t registered;
    };
    const std::vector<Step> steps{
        {"record", [&] { model->startRecording(A::OpenSearch); }, true, A::OpenSearch, 0},
        {"move the recording", [&] { model->startRecording(A::SpeedTest); }, true, A::SpeedTest, 0},
        {"modifier key",
         [&] {
             EXPECT_TRUE(model->handle({59, {M::Control}}));
         },
         true, A::SpeedTest, 0},
        {"refused press", [&] { EXPECT_TRUE(model->handle(shortcutModelTestPress("v", {M::Command}))); }, true,
         A::SpeedTest, 0},
        {"accepted press",
         [&] {
             EXPECT_TRUE(model->handle(shortcutModelTestPress("9", {M::Control, M::Command})));
         },
         true, std::nullopt, 3},
        {"record again", [&] { model->startRecording(A::ToggleConnection); }, true, A::ToggleConnection, 0},
        {"bare Esc",
         [&] {
             EXPECT_TRUE(model->handle({HotkeyKeys::escapeCode, {}}));
         },
         true, std::nullopt, 3},
        {"off", [&] { model->setEnabled(false); }, false, std::nullopt, 0},
        {"record while off", [&] { model->startRecording(A::OpenSearch); }, false, std::nullopt, 0},
        {"on", [&] { model->setEnabled(true); }, true, std::nullopt, 3},
        {"record", [&] { model->startRecording(A::ToggleMainWindow); }, true, A::ToggleMainWindow, 0},
        {"off while recording", [&] { model->setEnabled(false); }, false, std::nullopt, 0},
        {"on", [&] { model->setEnabled(true); }, true, std::nullopt, 3},
        {"record", [&] { model->startRecording(A::ToggleMainWindow); }, true, A::ToggleMainWindow, 0},
        {"leave the application", [&] { model->applicationResignedActive(); }, true, std::nullopt, 3},
        {"record", [&] { model->startRecording(A::ToggleMainWindow); }, true, A::ToggleMainWindow, 0},
        {"reset while recording", [&] { model->resetToDefaults(); }, true, std::nullopt, 2},
    };
    for (const Step& step : steps) {
        step.act();
        SCOPED_TRACE(step.what);
        EXPECT_EQ(model->enabled(), step.enabled);
        EXPECT_EQ(model->recording(), step.recording);
        EXPECT_EQ(model->registered().size(), step.registered);
        expectConsistent();
    }
    EXPECT_TRUE(store.hotkeysEnabled());
    EXPECT_TRUE(store.hotkeyOverrides().empty());
}

TEST_F(ShortcutModelTestFixture, RecordingReportsRefusalsAndSavesOnlyWhatDiffersFromTheDefault) {
    make();
    model->apply();
    model->startRecording(A::ToggleMainWindow);
    model->updateHeldModifiers({M::Control, M::Command});
    EXPECT_EQ(model->heldModifiers(), (std::set<M>{M::Control, M::Command}));
    // Another action's combination, then a menu key: each refusal keeps the recording open.
    EXPECT_TRUE(model->handle({9, shortcutModelTestAll3}));
    EXPECT_EQ(model->recordingError(), QStringLiteral("「Super+Ctrl+Alt+V」已用于「连接 / 断开 VPN」，请换一个组合"));
    EXPECT_TRUE(model->handle(shortcutModelTestPress("v", {M::Command})));
    EXPECT_EQ(model->recordingError(), QStringLiteral("「Ctrl+V」已用作本应用菜单「粘贴」，请换一个组合"));
    EXPECT_EQ(model->recording(), A::ToggleMainWindow);
    // With a modifier, Backspace and Esc are keys like others: refused, not clearing or cancelling.
    EXPECT_TRUE(model->handle({HotkeyKeys::deleteCode, {M::Shift}}));
    EXPECT_TRUE(model->handle({HotkeyKeys::escapeCode, {M::Command}}));
    EXPECT_EQ(model->recording(), A::ToggleMainWindow);
    EXPECT_FALSE(model->toast());
    // The default itself: no entry is stored.
    EXPECT_TRUE(model->handle({11, shortcutModelTestAll3}));
    EXPECT_EQ(model->recording(), std::nullopt);
    EXPECT_TRUE(model->heldModifiers().empty());
    EXPECT_TRUE(store.hotkeyOverrides().empty());
    EXPECT_FALSE(model->differsFromDefaults());

    model->startRecording(A::ToggleMainWindow);
    const HotkeyCombo k{40, QStringLiteral("k"), {M::Control, M::Command}};
    EXPECT_TRUE(model->handle({40, k.modifiers}));
    EXPECT_EQ(store.hotkeyOverrides(), (HotkeyOverrides{{A::ToggleMainWindow, k}}));
    EXPECT_EQ(model->registered().at(A::ToggleMainWindow), k);
    EXPECT_EQ(published.back().at(A::ToggleMainWindow), k);
    expectConsistent();
}

TEST_F(ShortcutModelTestFixture, BareBackspaceClearsWithoutStoringClearedForAnActionWithoutDefault) {
    store.setHotkeyOverrides({{A::OpenSearch, HotkeyCombo{40, QStringLiteral("k"), {M::Control, M::Command}}}});
    make();
    model->apply();
    struct Case {
        A action;
        std::optional<HotkeyOverride> stored;
    };
    for (const Case& c : {Case{A::ToggleConnection, HotkeyCleared{}}, Case{A::OpenSearch, std::nullopt}}) {
        model->consumeToast();
        model->startRecording(c.action);
        EXPECT_TRUE(model->handle({HotkeyKeys::deleteCode, {}}));
        EXPECT_EQ(model->toast(), QStringLiteral("已清除"));
        EXPECT_EQ(model->recording(), std::nullopt);
        EXPECT_EQ(model->combo(c.action), std::nullopt);
        const auto stored = store.hotkeyOverrides();
        const auto found = stored.find(c.action);
        EXPECT_EQ(found == stored.end() ? std::nullopt : std::optional<HotkeyOverride>(found->second), c.stored)
            << toWire(c.action);
        expectConsistent();
    }
    EXPECT_FALSE(model->registered().contains(A::ToggleConnection));
    model->consumeToast();
    EXPECT_FALSE(model->toast());
}

TEST_F(ShortcutModelTestFixture, ResetRemovesEveryOverrideAndAnnouncesIt) {
    store.setHotkeyOverrides({{A::ToggleConnection, HotkeyCleared{}}});
    store.setHotkeysEnabled(false);
    make();
    model->apply();
    model->resetToDefaults();
    EXPECT_TRUE(store.hotkeyOverrides().empty());
    EXPECT_EQ(model->combo(A::ToggleConnection), shortcutModelTestV);
    EXPECT_EQ(model->toast(), QStringLiteral("已恢复默认快捷键"));
    // Off: the reset applies, which registers nothing.
    EXPECT_TRUE(registrar.held.empty());
    expectConsistent();
}

TEST_F(ShortcutModelTestFixture, AFailedRegistrationStaysOutOfRegisteredAndTheHint) {
    registrar.refuse = {A::ToggleMainWindow};
    make();
    model->apply();
    EXPECT_EQ(model->failed(), std::set<A>{A::ToggleMainWindow});
    EXPECT_EQ(model->registered(), (HotkeyBindings{{A::ToggleConnection, shortcutModelTestV}}));
    EXPECT_FALSE(published.back().contains(A::ToggleMainWindow));
    EXPECT_EQ(model->failureText(), QStringLiteral("注册失败，未生效（可能被系统或其他应用占用）"));
    expectConsistent();
    // A desktop that allows no hotkeys says so on every row.
    registrar.refuse = {A::ToggleConnection, A::ToggleMainWindow};
    registrar.unavailable = QStringLiteral("注册失败：当前桌面（Wayland）不允许应用注册全局快捷键");
    model->apply();
    EXPECT_EQ(model->failed(), (std::set<A>{A::ToggleConnection, A::ToggleMainWindow}));
    EXPECT_TRUE(model->registered().empty());
    EXPECT_EQ(model->failureText(), *registrar.unavailable);
    // Off: nothing failed, nothing registered.
    model->setEnabled(false);
    EXPECT_TRUE(model->failed().empty());
    expectConsistent();
}

TEST_F(ShortcutModelTestFixture, WarnsOnlyWhileOnAndListsOnlyAvailableActions) {
    store.setHotkeyOverrides({{A::OpenSearch, HotkeyCombo{35, QStringLiteral("p"), {M::Shift, M::Command}}}});
    make();
    EXPECT_EQ(model->warning(),
              QStringLiteral("「Ctrl+Shift+P」常用于其他应用的「命令面板 / 新建隐私窗口」，可能与它们冲突，建议修改"));
    model->setEnabled(false);
    EXPECT_EQ(model->warning(), std::nullopt);
    model->setEnabled(true);
    model->setActionAvailable([](A action) { return action != A::OpenSearch; });
    EXPECT_EQ(model->actions().size(), 5u);
    EXPECT_EQ(model->warning(), std::nullopt);
    model->startRecording(A::OpenSearch);
    EXPECT_EQ(model->recording(), std::nullopt);
    EXPECT_FALSE(model->handle({40, {M::Command}}));
}

}  // namespace
}  // namespace qiv
