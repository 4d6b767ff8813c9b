#include "SettingsFeature/AutoConnect/AutoConnectPolicy.h"

#include <gtest/gtest.h>

#include <limits>

namespace qiv {
namespace {

AutoConnectContext autoConnectReady(double seconds) {
    UserProfile profile;
    profile.uid = "u1";
    return AutoConnectContext{.secondsSinceLaunch = seconds,
                              .freshProfile = profile,
                              .authorized = true,
                              .idle = true,
                              .sessionAllowsConnection = true,
                              .switchOn = true};
}

TEST(AutoConnectPolicy, DecidesInItsFixedOrder) {
    struct Case {
        const char* name;
        AutoConnectContext context;
        AutoConnectDecision expected;
    };
    auto with = [](double seconds, auto change) {
        AutoConnectContext context = autoConnectReady(seconds);
        change(context);
        return context;
    };
    const auto same = [](AutoConnectContext&) {};
    const Case cases[] = {
        {"at the window's end", autoConnectReady(120.0), AutoConnectDecision::Connect},
        {"just past it", autoConnectReady(120.001), AutoConnectDecision::Skip},
        {"not a number", autoConnectReady(std::numeric_limits<double>::quiet_NaN()), AutoConnectDecision::Skip},
        {"authorization unknown, switch off",
         with(5,
              [](AutoConnectContext& c) {
                  c.authorized.reset();
                  c.switchOn = false;
                  c.idle = false;
              }),
         AutoConnectDecision::Wait},
        {"no fresh profile", with(5, [](AutoConnectContext& c) { c.freshProfile.reset(); }), AutoConnectDecision::Wait},
        {"no fresh profile, late", with(121, [](AutoConnectContext& c) { c.freshProfile.reset(); }),
         AutoConnectDecision::Skip},
        {"authorization unknown, late", with(121, [](AutoConnectContext& c) { c.authorized.reset(); }),
         AutoConnectDecision::Skip},
        {"switch off", with(5, [](AutoConnectContext& c) { c.switchOn = false; }), AutoConnectDecision::Skip},
        {"not authorized", with(5, [](AutoConnectContext& c) { c.authorized = false; }), AutoConnectDecision::Skip},
        {"already connecting", with(5, [](AutoConnectContext& c) { c.idle = false; }), AutoConnectDecision::Skip},
        {"session holds connections back", with(5, [](AutoConnectContext& c) { c.sessionAllowsConnection = false; }),
         AutoConnectDecision::Skip},
        {"all ready", with(0, same), AutoConnectDecision::Connect},
    };
    for (const Case& c : cases) EXPECT_EQ(AutoConnectPolicy::decide(c.context), c.expected) << c.name;
}

}  // namespace
}  // namespace qiv
