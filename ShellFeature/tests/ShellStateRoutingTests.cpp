#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/tests/ShellFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace qiv {
namespace {

using namespace test;
using C = ShellCommand;
using D = SidebarDestination;
using F = DesignFrame;

struct Routers {
    QStringList log;
    std::unique_ptr<FakeBrowserRouter> browser = std::make_unique<FakeBrowserRouter>(log);
    std::unique_ptr<FakeConnectionRouter> connection = std::make_unique<FakeConnectionRouter>(log);
    std::unique_ptr<FakeSupportRouter> support = std::make_unique<FakeSupportRouter>(log);

    void answer(bool value) { browser->answer = connection->answer = support->answer = value; }
    void attach(ShellState& state) {
        state.setBrowser(browser.get());
        state.setConnection(connection.get());
        state.setSupport(support.get());
    }
};

// Every destination has been somewhere: the browser shows M07, the VPN M04,
// me M22; then `selection` is selected.
std::unique_ptr<ShellState> stateAt(SidebarPreferenceStoring& store, D selection) {
    auto state = std::make_unique<ShellState>(store, ShellAccountSummary::placeholder(), D::Browser, 1280);
    state->open(F::M07);
    state->open(F::M04);
    state->open(F::M22);
    if (selection != D::Me) state->select(selection);
    return state;
}

constexpr bool R = true;   // all three routers attached
constexpr bool N = false;  // none

struct Row {
    C command;
    D selection;
    bool routers;
    bool answer;  // what the routers answer
    bool result;
    D selectionAfter;
    std::optional<F> frameAfter;
    QStringList calls;
};

// Starting frames: browser M07, collections none, VPN M04, me M22.
const Row rows[] = {
    {C::About, D::Browser, R, true, true, D::Me, F::M23, {}},
    {C::CheckForUpdates, D::Me, N, true, false, D::Me, F::M22, {}},
    {C::CheckForUpdates, D::Me, R, false, false, D::Me, F::M22, {"support:checkForUpdates"}},
    {C::Settings, D::VPN, N, true, true, D::Me, F::M10, {}},
    {C::HideApp, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::HideOthers, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::ShowAll, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::Quit, D::VPN, R, true, false, D::VPN, F::M04, {}},
    // Without a browser: the switching commands only select it.
    {C::NewTab, D::VPN, N, true, true, D::Browser, F::M07, {}},
    {C::NewTab, D::Browser, N, true, true, D::Browser, F::M06, {}},
    // With one: from elsewhere the browser comes back on its root page.
    {C::NewTab, D::Me, R, true, true, D::Browser, F::M06, {"browser:newTab"}},
    {C::NewTab, D::Me, R, false, false, D::Browser, F::M06, {"browser:newTab"}},
    {C::NewTab, D::Browser, R, true, true, D::Browser, F::M07, {"browser:newTab"}},
    {C::NewIncognitoWindow, D::Browser, N, true, false, D::Browser, F::M07, {}},
    {C::NewIncognitoWindow, D::VPN, R, true, true, D::VPN, F::M04, {"browser:newIncognitoWindow"}},
    {C::OpenLocation, D::VPN, N, true, true, D::Browser, F::M07, {}},
    {C::OpenLocation, D::VPN, R, false, true, D::Browser, F::M06, {"focusLocation"}},
    {C::FocusSearch, D::VPN, N, true, true, D::VPN, F::M04, {}},
    {C::FocusSearch, D::VPN, R, true, true, D::VPN, F::M04, {}},
    {C::FocusSearch, D::Browser, R, false, true, D::Browser, F::M07, {"focusLocation"}},
    {C::CloseTab, D::Browser, N, true, false, D::Browser, F::M07, {}},
    {C::CloseTab, D::VPN, R, true, false, D::VPN, F::M04, {}},
    {C::CloseTab, D::Browser, R, true, true, D::Browser, F::M07, {"browser:closeTab"}},
    {C::CloseTab, D::Browser, R, false, false, D::Browser, F::M07, {"browser:closeTab"}},
    {C::CloseWindow, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::Print, D::Browser, R, true, true, D::Browser, F::M07, {"browser:print"}},
    {C::Print, D::Me, R, true, false, D::Me, F::M22, {}},
    {C::SaveAsPDF, D::Browser, R, true, true, D::Browser, F::M07, {"browser:saveAsPDF"}},
    {C::SaveAsPDF, D::Browser, N, true, false, D::Browser, F::M07, {}},
    {C::StandardEditing, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::Find, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::FindNext, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::FindPrevious, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::ToggleSidebar, D::VPN, N, true, true, D::VPN, F::M04, {}},
    {C::ShowBrowser, D::Browser, R, true, true, D::Browser, F::M06, {}},
    {C::ShowBrowser, D::VPN, N, true, true, D::Browser, F::M07, {}},
    {C::ShowCollections, D::VPN, R, true, true, D::Collections, std::nullopt, {}},
    {C::ShowVPN, D::VPN, R, true, true, D::VPN, F::M01, {}},
    {C::ShowMe, D::VPN, R, true, true, D::Me, F::M22, {}},
    {C::ZoomIn, D::Browser, R, true, true, D::Browser, F::M07, {"browser:zoomIn"}},
    {C::ZoomIn, D::Collections, R, true, false, D::Collections, std::nullopt, {}},
    {C::ZoomOut, D::Browser, R, false, false, D::Browser, F::M07, {"browser:zoomOut"}},
    {C::ActualSize, D::Browser, R, true, true, D::Browser, F::M07, {"browser:actualSize"}},
    {C::Reload, D::Collections, R, true, false, D::Collections, std::nullopt, {}},
    {C::Reload, D::Browser, R, true, true, D::Browser, F::M07, {"browser:reload"}},
    {C::EnterFullScreen, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::Back, D::Browser, R, true, true, D::Browser, F::M07, {"browser:back"}},
    {C::Forward, D::Me, R, true, false, D::Me, F::M22, {}},
    {C::Home, D::Me, N, true, true, D::Browser, F::M07, {}},
    {C::Home, D::Me, R, true, true, D::Browser, F::M06, {"browser:home"}},
    {C::ReopenClosedTab, D::VPN, R, true, true, D::Browser, F::M06, {"browser:reopenClosedTab"}},
    {C::ShowAllHistory, D::VPN, N, true, true, D::Collections, std::nullopt, {}},
    // The browser's answer does not change the result.
    {C::ShowAllHistory, D::Browser, R, false, true, D::Collections, std::nullopt, {"browser:showAllHistory"}},
    {C::ClearBrowsingData, D::Browser, R, true, true, D::Browser, F::M07, {"browser:clearBrowsingData"}},
    {C::ClearBrowsingData, D::Collections, N, true, true, D::Browser, F::M07, {}},
    {C::AddBookmark, D::VPN, R, true, false, D::VPN, F::M04, {}},
    {C::AddBookmark, D::Browser, R, true, true, D::Browser, F::M07, {"browser:addBookmark"}},
    {C::ShowBookmarks, D::Me, N, true, true, D::Collections, std::nullopt, {}},
    {C::ShowBookmarks, D::Me, R, false, true, D::Collections, std::nullopt, {"browser:showBookmarks"}},
    {C::ToggleConnection, D::VPN, N, true, false, D::VPN, F::M04, {}},
    {C::ToggleConnection, D::VPN, R, false, false, D::VPN, F::M04, {"connection:toggleConnection"}},
    {C::ToggleConnection, D::Browser, R, true, true, D::Browser, F::M07, {"connection:toggleConnection"}},
    {C::SwitchToAutoFastest, D::Me, R, true, true, D::Me, F::M22, {"connection:switchToAutoFastest"}},
    {C::SwitchToAutoFastest, D::Me, N, true, false, D::Me, F::M22, {}},
    {C::ChooseNode, D::Me, N, true, true, D::VPN, F::M03, {}},
    {C::SpeedTest, D::Browser, R, true, true, D::VPN, F::M31, {}},
    {C::Minimize, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::ZoomWindow, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::Downloads, D::VPN, N, true, true, D::Browser, F::M18, {}},
    {C::Downloads, D::VPN, R, true, true, D::Browser, F::M06, {"browser:downloads"}},
    {C::Downloads, D::Browser, R, false, false, D::Browser, F::M07, {"browser:downloads"}},
    {C::BringAllToFront, D::Browser, R, true, false, D::Browser, F::M07, {}},
    {C::Faq, D::VPN, R, true, true, D::Me, F::M16, {}},
    {C::ContactSupport, D::Me, N, true, true, D::Me, F::M16, {}},
    {C::UploadDiagnostics, D::Browser, R, true, true, D::Browser, F::M07, {"support:uploadDiagnostics"}},
    {C::TermsOfService, D::Browser, R, false, false, D::Browser, F::M07, {"support:termsOfService"}},
    {C::PrivacyPolicy, D::Browser, N, true, false, D::Browser, F::M07, {}},
};

TEST(ShellStatePerform, ByCommandSelectionAndRouters) {
    std::set<C> covered;
    for (const Row& row : rows) {
        covered.insert(row.command);
        InMemorySidebarPreferenceStore store;
        auto state = stateAt(store, row.selection);
        Routers routers;
        routers.answer(row.answer);
        if (row.routers) routers.attach(*state);

        const bool result = state->perform(row.command);

        const auto label = QStringLiteral("%1 from %2, routers %3")
                               .arg(word(row.command), QString::fromLatin1(toWire(row.selection)))
                               .arg(row.routers)
                               .toStdString();
        EXPECT_EQ(result, row.result) << label;
        EXPECT_EQ(state->state().selection, row.selectionAfter) << label;
        EXPECT_EQ(state->currentFrame(), row.frameAfter) << label;
        EXPECT_EQ(routers.log, row.calls) << label;
    }
    EXPECT_EQ(covered.size(), shellCommandCount);
}

TEST(ShellStatePerform, ARouterThatIsGoneCountsAsAbsent) {
    InMemorySidebarPreferenceStore store;
    auto state = stateAt(store, D::Me);
    Routers routers;
    routers.attach(*state);
    routers.browser.reset();
    routers.connection.reset();
    routers.support.reset();

    EXPECT_FALSE(state->perform(C::ToggleConnection));
    EXPECT_FALSE(state->perform(C::CheckForUpdates));
    EXPECT_TRUE(state->perform(C::Downloads));
    EXPECT_EQ(state->currentFrame(), F::M18);
    EXPECT_TRUE(routers.log.isEmpty());
}

TEST(ShellStatePerform, ShowingTheShownDestinationReturnsItToItsRoot) {
    InMemorySidebarPreferenceStore store;
    auto state = stateAt(store, D::VPN);
    ASSERT_EQ(state->currentFrame(), F::M04);
    EXPECT_TRUE(state->perform(C::ShowVPN));
    EXPECT_EQ(state->currentFrame(), F::M01);
    // The other destinations keep their pages.
    state->select(D::Me);
    EXPECT_EQ(state->currentFrame(), F::M22);
}

// The browser readies its first page when the user shows they will browse:
// the pointer on its sidebar entry, or the browser chosen from elsewhere.
// Another entry, or the browser chosen again, asks nothing.
TEST(ShellStateRouting, TheBrowserIsAskedToGetReadyWhenTheUserTurnsToIt) {
    struct Case {
        const char* name;
        D from;
        std::function<void(ShellState&)> act;
        int anticipated;
    };
    const Case cases[] = {
        {"pointer on the browser's entry", D::VPN, [](ShellState& s) { s.anticipate(D::Browser); }, 1},
        {"pointer on another entry", D::Browser, [](ShellState& s) { s.anticipate(D::VPN); }, 0},
        {"the browser chosen from elsewhere", D::VPN, [](ShellState& s) { s.select(D::Browser); }, 1},
        {"the browser's key from elsewhere", D::Collections, [](ShellState& s) { s.perform(C::ShowBrowser); }, 1},
        {"the browser chosen again", D::Browser, [](ShellState& s) { s.select(D::Browser); }, 0},
        {"another destination chosen", D::Browser, [](ShellState& s) { s.select(D::VPN); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InMemorySidebarPreferenceStore store;
        auto state = stateAt(store, c.from);
        Routers routers;
        routers.attach(*state);
        c.act(*state);
        EXPECT_EQ(routers.browser->anticipated, c.anticipated);
    }
}

}  // namespace
}  // namespace qiv
