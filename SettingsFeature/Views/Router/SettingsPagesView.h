#pragma once

#include "CoreKit/Async/Clock.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"
#include "ShellFeature/Pages/DesignFrame.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>
#include <set>

namespace qiv {

class AboutPromptOverlay;
class SettingsFeature;
class InviteBindOverlay;
class ShellState;
class TicketComposerOverlay;
class QivToastOverlay;

// The one view through which the shell shows the settings area's pages: the
// page for its frame with the area's margins (4 on top, 12 at the sides and
// the bottom), the settings toast over it (else the about page's, which
// goes with it) and the area's dialogs over everything, the data-sharing consent
// dialog on top while the consent centre waits for an answer. It keeps no
// state of its own; it follows the shell and the feature's models. The
// feature, the shell and the sleeper (the toast's 3 seconds) must outlive it.
class SettingsPagesView : public QWidget {
    Q_OBJECT

public:
    // The frames the router serves.
    static const std::set<DesignFrame>& frames();
    static bool handles(std::optional<DesignFrame> frame);

    SettingsPagesView(SettingsFeature& feature, ShellState& shell, DesignFrame frame, Sleeper& sleeper,
                      QWidget* parent = nullptr);
    ~SettingsPagesView() override;

    DesignFrame frame() const { return frame_; }
    QWidget* page() const { return page_; }
    QivToastOverlay& toast() const { return *toast_; }
    // The consent dialog while one is shown.
    SettingsModal* consentDialog() const { return consentDialog_; }
    AboutPromptOverlay& aboutPrompt() const { return *aboutPrompt_; }
    TicketComposerOverlay& ticketComposer() const { return *ticketComposer_; }
    InviteBindOverlay& inviteBind() const { return *inviteBind_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeShortcutsColumn();
    QWidget* makePage();
    void followShell();
    void followToast();
    void followConsent();

    SettingsFeature& feature_;
    QPointer<ShellState> shell_;
    DesignFrame frame_;
    Sleeper& sleeper_;
    QWidget* page_ = nullptr;
    QivToastOverlay* toast_ = nullptr;
    QPointer<SettingsModal> consentDialog_;
    AboutPromptOverlay* aboutPrompt_ = nullptr;
    TicketComposerOverlay* ticketComposer_ = nullptr;
    InviteBindOverlay* inviteBind_ = nullptr;
    std::optional<bool> stacked_;
};

}  // namespace qiv
