#include "CoreKit/InMemoryKeyValueStore.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/Pages/SettingsSidebarPreferenceStore.h"
#include "ShellFeature/Pages/SidebarLayoutPolicy.h"
#include "ShellFeature/State/ShellState.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using P = SidebarPreference;
namespace Layout = SidebarLayoutPolicy;

TEST(SidebarLayout, ByWidthAndPreference) {
    const struct {
        double width;
        P preference;
        bool collapsed;
        double content;
        bool stacked;
    } cases[] = {
        {1280, P::Automatic, false, 1047, false},
        {1100, P::Automatic, false, 867, true},
        {1099.5, P::Automatic, true, 1022.5, false},
        {1099, P::Automatic, true, 1022, false},
        {900, P::Automatic, true, 823, true},
        {1192, P::Expanded, false, 959, true},
        {1193, P::Expanded, false, 960, false},
        {1000, P::Expanded, false, 767, true},
        {1037, P::Collapsed, true, 960, false},
        {1036, P::Collapsed, true, 959, true},
        {2000, P::Collapsed, true, 1923, false},
        // Narrower than the sidebar: no content, never negative.
        {50, P::Expanded, false, 0, true},
        {50, P::Automatic, true, 0, true},
        {0, P::Collapsed, true, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Layout::isCollapsed(c.width, c.preference), c.collapsed) << c.width << toWire(c.preference);
        EXPECT_EQ(Layout::contentWidth(c.width, c.collapsed), c.content) << c.width << toWire(c.preference);
        EXPECT_EQ(Layout::stacksTwoColumnPages(c.width, c.collapsed), c.stacked) << c.width << toWire(c.preference);

        InMemorySidebarPreferenceStore store(c.preference);
        ShellState state(store, ShellAccountSummary::placeholder(), SidebarDestination::Browser, c.width);
        EXPECT_EQ(state.isSidebarCollapsed(), c.collapsed) << c.width;
        EXPECT_EQ(state.stacksTwoColumnPages(), c.stacked) << c.width;
    }
}

TEST(SidebarLayout, ToggledIsAlwaysExplicit) {
    const struct {
        double width;
        P preference;
        P toggled;
    } cases[] = {
        {1100, P::Automatic, P::Collapsed}, {1099.5, P::Automatic, P::Expanded}, {1099, P::Automatic, P::Expanded},
        {500, P::Expanded, P::Collapsed},   {3000, P::Expanded, P::Collapsed},   {500, P::Collapsed, P::Expanded},
        {3000, P::Collapsed, P::Expanded},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Layout::toggled(c.width, c.preference), c.toggled) << c.width << toWire(c.preference);
    }
}

TEST(SidebarPreferenceStore, InMemoryKeepsEverySave) {
    InMemorySidebarPreferenceStore store(P::Collapsed);
    EXPECT_EQ(store.loadSidebarPreference(), P::Collapsed);
    store.saveSidebarPreference(P::Expanded);
    store.saveSidebarPreference(P::Expanded);
    EXPECT_EQ(store.saved(), (std::vector<P>{P::Expanded, P::Expanded}));
    EXPECT_EQ(store.loadSidebarPreference(), P::Expanded);
}

TEST(SidebarPreferenceStore, SettingsKeepThePlainWord) {
    InMemoryKeyValueStore settings;
    SettingsSidebarPreferenceStore store(settings);
    EXPECT_EQ(store.loadSidebarPreference(), P::Automatic);
    for (const P preference : allSidebarPreferences) {
        store.saveSidebarPreference(preference);
        EXPECT_EQ(settings.string("shell.sidebarPreference"), std::string(toWire(preference)));
        // A later launch: a new store over the same settings.
        EXPECT_EQ(SettingsSidebarPreferenceStore(settings).loadSidebarPreference(), preference);
    }
}

TEST(SidebarPreferenceStore, AnythingElseLoadsAsAutomaticAndStaysStored) {
    for (const char* word : {"Collapsed", "EXPANDED", "expanded ", "", "\"collapsed\"", "sideways"}) {
        InMemoryKeyValueStore settings;
        settings.setString("shell.sidebarPreference", word);
        SettingsSidebarPreferenceStore store(settings);
        EXPECT_EQ(store.loadSidebarPreference(), P::Automatic) << word;
        EXPECT_EQ(settings.string("shell.sidebarPreference"), std::string(word));
    }
    // Bytes under the key are not a word either.
    InMemoryKeyValueStore settings;
    settings.setBytes("shell.sidebarPreference", Bytes{'c', 'o', 'l', 'l', 'a', 'p', 's', 'e', 'd'});
    EXPECT_EQ(SettingsSidebarPreferenceStore(settings).loadSidebarPreference(), P::Automatic);
}

TEST(SidebarPreferenceStore, AToggleOfTheShellStateIsStoredForTheNextLaunch) {
    InMemoryKeyValueStore settings;
    SettingsSidebarPreferenceStore store(settings);
    {
        ShellState state(store, ShellAccountSummary::placeholder(), SidebarDestination::VPN, 1280);
        state.toggleSidebar();
    }
    ShellState next(store, ShellAccountSummary::placeholder(), SidebarDestination::VPN, 1280);
    EXPECT_EQ(next.state().sidebarPreference, P::Collapsed);
    EXPECT_EQ(settings.string("shell.sidebarPreference"), std::string("collapsed"));
}

}  // namespace
}  // namespace qiv
