#include "SettingsFeature/Views/Router/SettingsPagesView.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivToast.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/About/AboutPageView.h"
#include "SettingsFeature/Views/About/AboutPromptOverlay.h"
#include "SettingsFeature/Views/Hotkeys/ShortcutSettingsView.h"
#include "SettingsFeature/Views/Invite/InviteBindOverlay.h"
#include "SettingsFeature/Views/Invite/InvitePageView.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"
#include "SettingsFeature/Views/Messages/MessagesPageView.h"
#include "SettingsFeature/Views/Page/SettingsPageView.h"
#include "SettingsFeature/Views/Support/SupportCenterPageView.h"
#include "SettingsFeature/Views/Support/TicketComposerOverlay.h"
#include "ShellFeature/State/ShellState.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <utility>

namespace qiv {

namespace {
constexpr int consentNoteTop = 10;
}

const std::set<DesignFrame>& SettingsPagesView::frames() {
    static const std::set<DesignFrame> served{DesignFrame::M10, DesignFrame::M34, DesignFrame::M23,
                                              DesignFrame::M15, DesignFrame::M16, DesignFrame::M22};
    return served;
}

bool SettingsPagesView::handles(std::optional<DesignFrame> frame) {
    return frame && frames().contains(*frame);
}

SettingsPagesView::SettingsPagesView(SettingsFeature& feature, ShellState& shell, DesignFrame frame, Sleeper& sleeper,
                                     QWidget* parent)
    : QWidget(parent), feature_(feature), shell_(&shell), frame_(frame), sleeper_(sleeper) {
    setObjectName(QStringLiteral("settingsPages"));
    page_ = makePage();
    page_->setParent(this);
    // The margins are the page's own, so the shadows of its cards fall inside it.
    page_->setContentsMargins(int(SettingsMetrics::pageInsetSide), int(SettingsMetrics::pageInsetTop),
                              int(SettingsMetrics::pageInsetSide), int(SettingsMetrics::pageInsetBottom));
    page_->setGeometry(rect());
    page_->show();

    SettingsModel& settings = feature_.settings();
    QPointer<SettingsModel> model(&settings);
    QPointer<AboutModel> about(&feature_.about());
    // The about model's toast shows when the settings model has none; its end clears both.
    toast_ = QivToastOverlay::consuming(*this, sleeper, QivToastStyle::settings(), [model, about] {
        if (model && model->toast()) model->consumeToast();
        if (about && about->toast()) about->consumeToast();
    });
    followToast();
    connect(&settings, &SettingsModel::changed, this, &SettingsPagesView::followToast);
    connect(&feature_.about(), &AboutModel::changed, this, &SettingsPagesView::followToast);

    // The about prompts, the ticket composer and the invitation-binding dialog
    // stack here, in that order, under the consent dialog.
    aboutPrompt_ = new AboutPromptOverlay(feature_.about(), *this);
    connect(&feature_.about(), &AboutModel::changed, this, [this] {
        if (consentDialog_) consentDialog_->raise();
    });
    ticketComposer_ = new TicketComposerOverlay(feature_.supportCenter().composer(), *this);
    connect(&feature_.supportCenter().composer(), &TicketComposerModel::changed, this, [this] {
        if (consentDialog_) consentDialog_->raise();
    });
    inviteBind_ = new InviteBindOverlay(feature_.invite(), *this);
    followConsent();
    connect(&feature_.consents(), &DataSharingConsentCenter::changed, this, &SettingsPagesView::followConsent);
    followShell();
    connect(&shell, &ShellState::changed, this, &SettingsPagesView::followShell);
}

SettingsPagesView::~SettingsPagesView() {
    // The toast going clears the model's text, which must not come back here.
    disconnect(&feature_.settings(), nullptr, this, nullptr);
    disconnect(&feature_.consents(), nullptr, this, nullptr);
    disconnect(&feature_.about(), nullptr, this, nullptr);
    disconnect(&feature_.supportCenter().composer(), nullptr, this, nullptr);
    if (shell_) disconnect(shell_, nullptr, this, nullptr);
    delete std::exchange(toast_, nullptr);
}

QWidget* SettingsPagesView::makeShortcutsColumn() {
    auto* view = new ShortcutSettingsView(feature_.shortcuts(), sleeper_, feature_.ports().hotkeys);
    // Hidden to a tray only while there is one.
    if (auto* subtitle = view->findChild<QLabel*>(QStringLiteral("hotkeysSubtitle"))) {
        SettingsModel& settings = feature_.settings();
        const auto follow = [&settings, subtitle] {
            subtitle->setText(settings.trayShown() ? SettingsStrings::hotkeysSubtitle()
                                                   : SettingsStrings::hotkeysSubtitleWithoutTray());
        };
        follow();
        connect(&settings, &SettingsModel::changed, subtitle, follow);
    }
    return view;
}

QWidget* SettingsPagesView::makePage() {
    // Each page of the area is registered here by its frame.
    switch (frame_) {
        case DesignFrame::M10: return new SettingsPageView(feature_.settings(), feature_.consents(), frame_);
        case DesignFrame::M34:
            return new SettingsPageView(feature_.settings(), feature_.consents(), frame_,
                                        [this] { return makeShortcutsColumn(); });
        case DesignFrame::M23: return new AboutPageView(feature_.about());
        case DesignFrame::M15:
            return new MessagesPageView(feature_.messages(), shell_->stacksTwoColumnPages(), sleeper_);
        case DesignFrame::M22: return new InvitePageView(feature_.invite(), shell_->stacksTwoColumnPages(), sleeper_);
        case DesignFrame::M16:
            return new SupportCenterPageView(feature_.supportCenter(), feature_.supportChat(),
                                             shell_->stacksTwoColumnPages(), sleeper_);
        default: return new QWidget;
    }
}

void SettingsPagesView::followShell() {
    if (!shell_) return;
    const bool stacked = shell_->stacksTwoColumnPages();
    if (stacked_ == stacked) return;
    stacked_ = stacked;
    // The two-column pages stack their columns in a narrow window.
    if (auto* messages = qobject_cast<MessagesPageView*>(page_)) messages->setStacked(stacked);
    if (auto* invite = qobject_cast<InvitePageView*>(page_)) invite->setStacked(stacked);
    if (auto* support = qobject_cast<SupportCenterPageView*>(page_)) support->setStacked(stacked);
}

void SettingsPagesView::followToast() {
    const std::optional<QString>& own = feature_.settings().toast();
    toast_->setText(own ? own : feature_.about().toast());
}

void SettingsPagesView::followConsent() {
    const std::optional<DataSharingConsent> pending = feature_.consents().pendingRequest();
    if (consentDialog_ && (!pending || consentDialog_->property("consent").toInt() != int(*pending))) {
        consentDialog_->leave();
        consentDialog_ = nullptr;
    }
    if (!pending || consentDialog_) return;
    const DataSharingConsent consent = *pending;
    const auto [title, message] = SettingsStrings::consentCopy(consent);
    QLabel* note = makeSettingsLabel(SettingsStrings::consentNote(), QivTypography::caption, QivColors::Text::tertiary,
                                     nullptr, true);
    note->setContentsMargins(0, consentNoteTop, 0, 0);
    note->setObjectName(QStringLiteral("consentNote"));
    QPointer<DataSharingConsentCenter> centre(&feature_.consents());
    auto* actions = new ModalActions(
        SettingsStrings::consentDismiss(consent), SettingsStrings::consentConfirm(consent), true,
        [centre] {
            if (centre) centre->answer(false);
        },
        [centre] {
            if (centre) centre->answer(true);
        });
    consentDialog_ =
        new SettingsModal(SettingsMetrics::modalWidth, {new ModalHeader(title, message), note, actions}, this);
    consentDialog_->setObjectName(QStringLiteral("consentDialog"));
    consentDialog_->setProperty("consent", int(consent));
    consentDialog_->show();
    consentDialog_->raise();
}

void SettingsPagesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    page_->setGeometry(rect());
}

}  // namespace qiv
