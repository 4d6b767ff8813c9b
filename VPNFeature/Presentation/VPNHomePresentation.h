#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Account/UserProfile.h"
#include "ShellFeature/State/ShellAccountSummary.h"
#include "ShellFeature/State/TrayConnectionSummary.h"
#include "ShellFeature/State/TrayStatus.h"
#include "VPNFeature/Presentation/AuthorizationGuidePage.h"
#include "VPNFeature/Presentation/AuthorizationGuideStep.h"
#include "VPNFeature/Presentation/FrequentNodeRow.h"
#include "VPNFeature/Presentation/NetworkRow.h"
#include "VPNFeature/Presentation/NodePill.h"
#include "VPNFeature/Presentation/StatusTone.h"
#include "VPNFeature/State/VPNConnectionState.h"
#include "VPNFeature/State/VPNNodeChoiceState.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace qiv {

// What the VPN page, the menu bar and the shell show, as functions of the
// connection's and the node choice's states: pure, computed afresh on each
// call. `rateLimited` and `installed` are the connection's answers at the
// time of the call; `now` is the page's clock.
struct VPNHomePresentation {
    // ---- status pill, power button, detail line, timer
    static QString pillText(const VPNConnectionState& c);
    static StatusTone pillTone(const VPNConnectionState& c);
    static QString buttonTitle(const VPNConnectionState& c);
    static QString buttonAccessibilityLabel(const VPNConnectionState& c);
    static bool canPressButton(const VPNConnectionState& c, bool rateLimited);
    static QString detailText(const VPNConnectionState& c, const VPNNodeChoiceState& places);
    static bool detailIsError(const VPNConnectionState& c);
    static QString timerText(const VPNConnectionState& c, Date now);
    static bool timerIsMuted(const VPNConnectionState& c);

    // ---- node pill and network card
    static NodePill nodePill(const VPNConnectionState& c, const VPNNodeChoiceState& places);
    static std::vector<NetworkRow> networkRows(const VPNConnectionState& c, const VPNNodeChoiceState& places);
    static std::optional<QString> networkHint(const VPNConnectionState& c);
    static bool canRefreshNetwork(const VPNConnectionState& c, const VPNNodeChoiceState& places);

    // ---- authorization guide
    static AuthorizationGuidePage authorizationGuidePage(const VPNConnectionState& c, bool installed);
    static QString authorizationGuideTitle(const AuthorizationGuidePage& page);
    static QString authorizationGuideMessage(const AuthorizationGuidePage& page);
    static QString authorizationGuideHint(const AuthorizationGuidePage& page);
    // `trayShown`: whether a tray shows the application's item; without one the
    // third step says that closing the window ends the connection.
    static std::vector<AuthorizationGuideStep> authorizationGuideSteps(const VPNConnectionState& c, bool installed,
                                                                       bool trayShown);
    static QString authorizationWhyText();

    // ---- recent places, menu bar and shell summaries
    static std::vector<FrequentNodeRow> frequentNodes(const VPNNodeChoiceState& places);
    static TrayStatus trayStatus(const VPNConnectionState& c);
    static TrayConnectionSummary traySummary(const VPNConnectionState& c, const VPNNodeChoiceState& places, Date now,
                                             bool rateLimited);
    static std::optional<ShellAccountSummary> shellAccountSummary(const VPNNodeChoiceState& places);
    static QString displayName(const UserProfile& profile);
};

}  // namespace qiv
