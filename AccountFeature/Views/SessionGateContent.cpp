#include "AccountFeature/Views/SessionGateContent.h"

#include "AccountFeature/Presentation/AccountPresentation.h"
#include "AccountFeature/Presentation/AccountStrings.h"

namespace qiv {

SessionGateContent SessionGateContent::of(const AccountSession::State& state) {
    SessionGateContent content;
    if (state.upgradeRequired) {
        // Nothing works until the application is upgraded: no way past it.
        content.kind = Kind::UpgradeRequired;
        content.title = AccountStrings::upgradeTitle();
        content.message = AccountStrings::upgradeMessage();
        content.hint = AccountStrings::upgradeHint();
        return content;
    }
    std::visit(
        [&](const auto& phase) {
            using Phase = std::decay_t<decltype(phase)>;
            if constexpr (std::is_same_v<Phase, AccountSession::Starting>) {
                content.kind = Kind::Waiting;
                content.title = AccountStrings::waitingTitle();
                content.message = AccountStrings::waitingSubtitle();
                content.showsContinueBrowsing = true;
            } else if constexpr (std::is_same_v<Phase, AccountSession::Failed>) {
                const AccountPresentation::StartupFailure failure = AccountPresentation::startupFailure(phase.error);
                content.kind = Kind::StartupFailed;
                content.title = failure.title;
                content.message = failure.message;
                content.showsRetry = true;
                content.retryEnabled = !state.isWorking;
                content.showsContinueBrowsing = true;
            } else if constexpr (std::is_same_v<Phase, AccountSession::Banned>) {
                content.kind = Kind::Banned;
                content.title = AccountStrings::bannedTitle();
                content.message = AccountStrings::bannedMessage();
                content.showsContinueBrowsing = true;
            } else if constexpr (std::is_same_v<Phase, AccountSession::Recovery>) {
                content.kind = Kind::Recovery;
                content.title = AccountStrings::recoveryTitle(phase.reason);
                content.message = AccountStrings::recoverySubtitle(phase.reason);
                if (phase.notice) content.hint = AccountStrings::deletionNotice(*phase.notice);
                content.showsLogin = true;
                content.showsContinueBrowsing = true;
            }
        },
        state.phase);
    return content;
}

}  // namespace qiv
