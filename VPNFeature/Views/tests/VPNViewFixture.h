#pragma once

// The VPN model of the model tests, driven for the views: the authorization
// guide on each page, waiting or not, and the other prompts.

#include "VPNFeature/tests/VPNModelFixture.h"

#include <QtCore/QString>

namespace qiv::test {

struct VPNViewFixture : VPNModelFixture {
    bool installed = true;

    // Lets work left in flight (a pin, a fetch) end before its model goes, so
    // that none of it outlives the model.
    void finishInFlightWork() {
        if (!model) return;
        clock.advance(std::chrono::minutes(1));
        settle();
    }

    VPNHomeModel& buildInstalled() {
        auto services =
            VPNServices::assemble(account, nodes, telemetry, prober, tunnel, store, withNotifier ? &notifier : nullptr,
                                  nullptr, clock, &clock, [this] { return installed; });
        model = std::make_unique<VPNHomeModel>(std::move(services), hooks());
        model->connection().startObserving();
        return *model;
    }

    enum class GuidePage { TunnelProgram, VpnConfiguration, MoveToApplications };

    // A connect that stops at the guide on `page`; `waiting` answers yes, so
    // the administrator's authorization is being waited for.
    void raiseGuide(GuidePage page, bool waiting) {
        installed = page != GuidePage::MoveToApplications;
        buildInstalled();
        model->connection().startObserving();
        settle();
        tunnel.authorizations.yield(TunnelAuthorizationStatus{page == GuidePage::VpnConfiguration
                                                                  ? TunnelProgramApproval::approved()
                                                                  : TunnelProgramApproval::notInstalled(),
                                                              false});
        tunnel.permission = false;
        tunnel.permissionDialog = 100s;
        nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
        model->connection().connect(false, "user");
        settle();
        settle();
        ASSERT_EQ(state().prompt, VPNPrompt::authorizationGuide());
        if (waiting) {
            model->connection().answerPrompt(true);
            settle();
            ASSERT_TRUE(model->connection().isAuthorizationInProgress());
        }
    }

    static const char* name(GuidePage page) {
        switch (page) {
            case GuidePage::TunnelProgram: return "tunnel-program";
            case GuidePage::VpnConfiguration: return "vpn-configuration";
            case GuidePage::MoveToApplications: return "install-first";
        }
        return "";
    }
};

inline QString u8(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace qiv::test
