#include "SettingsFeature/Views/Page/SettingsPageView.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"
#include "SettingsFeature/Model/SettingsModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsEntryRow.h"
#include "SettingsFeature/Views/Kit/SettingsGroupCard.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsRow.h"
#include "SettingsFeature/Views/Kit/SettingsSelect.h"
#include "SettingsFeature/Views/Kit/SettingsToggle.h"
#include "SettingsFeature/Views/Kit/StatusText.h"
#include "SettingsFeature/Views/Page/SettingsNavView.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <cmath>

namespace qiv {

namespace {

constexpr double settingsPageCloseRowHeight = 58;
constexpr int settingsPageTrailingSpacing = 10;
constexpr int settingsPageNotificationSpacing = 12;
constexpr int settingsPageFootnoteInset = 20;
constexpr int settingsPageFootnoteSpacing = 8;
constexpr int settingsPageBottom = 8;
constexpr int settingsPageNoticeBottom = 12;

// Room the content column keeps for its cards' shadows: half the column
// spacing at the sides (the faint rest of the blur is cut), all of it below.
QMargins settingsPageShadowRoom() {
    const QMarginsF reach = QivCardSurface::shadowMargins();
    const int side = int(SettingsMetrics::columnSpacing / 2);
    return {side, 0, side, int(std::ceil(reach.bottom()))};
}

QWidget* settingsPageRowOf(QWidget* parent, std::initializer_list<QWidget*> widgets, int spacing) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // A hidden control gives its room back to the left, so the rest keeps to the right end.
    row->addStretch(1);
    for (QWidget* widget : widgets) row->addWidget(widget, 0, Qt::AlignVCenter);
    return holder;
}

QivColorToken settingsPageStatusColour(bool on) {
    return on ? QivColors::Text::success : QivColors::Text::tertiary;
}

}  // namespace

SettingsPageView::SettingsPageView(SettingsModel& model, DataSharingConsentCenter& consents, DesignFrame frame,
                                   HotkeyColumn hotkeys, QWidget* parent)
    : QWidget(parent), model_(model), consents_(consents), frame_(frame), hotkeys_(std::move(hotkeys)) {
    setObjectName(QStringLiteral("settingsPage"));
    columns_ = new QHBoxLayout(this);
    columns_->setContentsMargins(0, 0, 0, 0);
    // The content column keeps room for its cards' shadows on each side.
    columns_->setSpacing(int(SettingsMetrics::columnSpacing) - settingsPageShadowRoom().left());
    const std::vector<SettingsSection> sections(allSettingsSections.begin(), allSettingsSections.end());
    QPointer<SettingsModel> target(&model_);
    nav_ = new SettingsNavView(model_.highlightedSection(frame_), sections,
                               [target](SettingsSection section) {
                                   if (target) target->select(section);
                               },
                               this);
    columns_->addWidget(nav_);
    follow();
    connect(&model_, &SettingsModel::changed, this, &SettingsPageView::follow);
    connect(&consents_, &DataSharingConsentCenter::changed, this, &SettingsPageView::follow);
}

SettingsPageView::~SettingsPageView() {
    appear_.cancel();
}

void SettingsPageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appear_.cancel();
    QPointer<SettingsModel> model(&model_);
    appear_ = spawn(
        [model]() -> QCoro::Task<void> {
            if (model) co_await model->appear();
        },
        this);
}

void SettingsPageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    appear_.cancel();
}

void SettingsPageView::onChange(std::function<void()> refresh) {
    refresh();
    refreshes_.push_back(std::move(refresh));
}

void SettingsPageView::follow() {
    const SettingsSection section = model_.highlightedSection(frame_);
    nav_->setSelected(section);
    const bool clearBrowsingData = model_.showsClearBrowsingData();
    const bool unsaved = model_.choicesUnsaved();
    if (frame_ == DesignFrame::M34 && column_ && unsaved && !shownUnsaved_) {
        // The hotkey column is not built again under the user: the notice goes above it.
        shownUnsaved_ = true;
        static_cast<QVBoxLayout*>(column_->layout())->insertWidget(0, buildUnsavedNotice(column_));
    }
    if (!column_ || section != shown_ ||
        (section == SettingsSection::Browser && shownClearBrowsingData_ != clearBrowsingData) ||
        (frame_ != DesignFrame::M34 && shownUnsaved_ != unsaved)) {
        shown_ = section;
        shownClearBrowsingData_ = clearBrowsingData;
        shownUnsaved_ = unsaved;
        build();
        return;
    }
    // A copy: a refresh may change a model, which comes back here.
    const auto refreshes = refreshes_;
    for (const auto& refresh : refreshes) refresh();
}

void SettingsPageView::build() {
    refreshes_.clear();
    if (column_) {
        columns_->removeWidget(column_);
        column_->hide();
        column_->deleteLater();
    }
    cards_ = nullptr;
    if (frame_ == DesignFrame::M34) {
        // At the cards' distance from the navigation, and as wide as the cards of the other sections.
        column_ = new QWidget(this);
        auto* holder = new QVBoxLayout(column_);
        const QMargins room = settingsPageShadowRoom();
        holder->setContentsMargins(room.left(), 0, room.right(), 0);
        holder->setSpacing(int(SettingsMetrics::groupSpacing));
        if (shownUnsaved_) holder->addWidget(buildUnsavedNotice(column_));
        if (hotkeys_) holder->addWidget(hotkeys_(), 1);
        columns_->addWidget(column_, 1);
        column_->show();
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cards_ = new QWidget;
    cards_->setObjectName(QStringLiteral("settingsCards"));
    auto* stack = new QVBoxLayout(cards_);
    const QMargins room = settingsPageShadowRoom();
    stack->setContentsMargins(room.left(), 0, room.right(), settingsPageBottom + room.bottom());
    stack->setSpacing(int(SettingsMetrics::groupSpacing));
    scroll->setWidget(cards_);
    // The page's own background shows through (setWidget turns the fill on).
    cards_->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column_ = scroll;
    if (shownUnsaved_) stack->addWidget(buildUnsavedNotice(cards_));
    switch (shown_) {
        case SettingsSection::Browser: buildBrowser(); break;
        case SettingsSection::General: buildGeneral(); break;
        case SettingsSection::Account: buildAccount(); break;
        default: buildConnection(); break;
    }
    stack->addStretch(1);
    columns_->addWidget(column_, 1);
    column_->show();
}

QWidget* SettingsPageView::buildUnsavedNotice(QWidget* parent) {
    // One card above the section's cards (or the hotkeys), while the choices last for this run only.
    auto* notice = new SettingsGroupCard(SettingsStrings::choicesUnsaved(), parent);
    notice->setObjectName(QStringLiteral("choicesUnsavedNotice"));
    const QString detail = model_.choicesReadFromLink() ? SettingsStrings::choicesReadFromLinkSubtitle()
                                                        : SettingsStrings::choicesUnsavedSubtitle();
    QLabel* line = makeSettingsLabel(detail, QivTypography::caption, QivColors::Text::warningStrong, notice, true);
    line->setContentsMargins(0, 0, 0, settingsPageNoticeBottom);
    notice->addRow(line);
    return notice;
}

void SettingsPageView::buildConnection() {
    auto* stack = static_cast<QVBoxLayout*>(cards_->layout());
    SettingsModel& model = model_;

    auto* connection = new SettingsGroupCard(SettingsStrings::groupConnection(), cards_);
    auto* launch = new SettingsToggle(SettingsStrings::launchAtLogin(), [&model](bool on) {
        model.setLaunchAtLogin(on);
    });
    launch->setObjectName(QStringLiteral("launchAtLogin"));
    auto* launchRow = new SettingsRow(SettingsStrings::launchAtLogin(), SettingsStrings::launchAtLoginSubtitle(),
                                      false, SettingsMetrics::rowHeight,
                                      settingsPageRowOf(nullptr, {launch}, settingsPageTrailingSpacing));
    connection->addRow(launchRow);
    onChange([&model, launch] { launch->show(model.launchAtLoginOn(), true); });
    auto* auto_ = new SettingsToggle(SettingsStrings::autoConnect(), [&model](bool on) { model.setAutoConnect(on); });
    auto_->setObjectName(QStringLiteral("autoConnect"));
    auto* autoRow = new SettingsRow(SettingsStrings::autoConnect(), model.autoConnectSubtitle(), true,
                                    SettingsMetrics::rowHeight, auto_);
    connection->addRow(autoRow);
    onChange([&model, auto_, autoRow] {
        autoRow->setSubtitle(model.autoConnectSubtitle());
        auto_->show(model.autoConnectDisplayedOn(), model.autoConnectAvailable());
    });
    stack->addWidget(connection);

    auto* privacy = new SettingsGroupCard(SettingsStrings::groupPrivacy(), cards_);
    auto* hideIP = new StatusText({}, QivColors::Text::tertiary);
    hideIP->setObjectName(QStringLiteral("hideRealIPStatus"));
    auto* hideRow = new SettingsRow(SettingsStrings::hideRealIP(),
                                    SettingsStrings::hideRealIPSubtitle(model.connection().scope), false,
                                    SettingsMetrics::rowHeight, hideIP);
    auto* dns = new StatusText({}, QivColors::Text::tertiary);
    dns->setObjectName(QStringLiteral("dnsStatus"));
    auto* dnsRow = new SettingsRow(SettingsStrings::dnsLeakProtection(),
                                   SettingsStrings::dnsSubtitle(model.connection().scope), true,
                                   SettingsMetrics::rowHeight, dns);
    privacy->addRow(hideRow);
    privacy->addRow(dnsRow);
    privacy->addRow(new SettingsRow(SettingsStrings::localNetwork(), SettingsStrings::localNetworkSubtitle(), true,
                                    SettingsMetrics::rowHeight,
                                    new StatusText(SettingsStrings::localNetworkStatus(), QivColors::Text::secondary)));
    onChange([&model, hideIP, dns, hideRow, dnsRow] {
        const SettingsConnectionSnapshot& c = model.connection();
        hideRow->setSubtitle(SettingsStrings::hideRealIPSubtitle(c.scope));
        dnsRow->setSubtitle(SettingsStrings::dnsSubtitle(c.scope));
        hideIP->setText(c.hideRealIPStatus());
        hideIP->setToken(settingsPageStatusColour(c.connected));
        dns->setText(c.dnsStatus());
        dns->setToken(settingsPageStatusColour(c.connected));
    });
    stack->addWidget(privacy);

    auto* window = new SettingsGroupCard(SettingsStrings::groupWindow(), cards_);
    QStringList titles;
    for (CloseWindowBehavior behavior : allCloseWindowBehaviors) titles.push_back(title(behavior));
    const auto indexOf = [](CloseWindowBehavior behavior) {
        return behavior == CloseWindowBehavior::KeepInMenuBar ? 0 : 1;
    };
    auto* select = new SettingsSelect(SettingsStrings::closeWindowBehavior(), titles,
                                      indexOf(model.closeWindowBehavior()), [&model](int index) {
                                          model.setCloseWindowBehavior(allCloseWindowBehaviors.at(std::size_t(index)));
                                      });
    select->setObjectName(QStringLiteral("closeWindowBehavior"));
    auto* closeRow = new SettingsRow(SettingsStrings::closeWindowBehavior(), QString(), false,
                                     settingsPageCloseRowHeight, select);
    window->addRow(closeRow);
    // Without a tray closing quits whatever the choice: the row says so before the user closes.
    onChange([&model, select, closeRow, indexOf] {
        select->setSelection(indexOf(model.closingWillDo()));
        select->setEnabled(model.trayShown());
        const QString subtitle = model.trayShown() ? QString() : SettingsStrings::closeQuitsWithoutTray();
        closeRow->setSubtitle(subtitle);
        closeRow->subtitleLabel()->setVisible(!subtitle.isEmpty());
    });
    stack->addWidget(window);
}

void SettingsPageView::buildBrowser() {
    auto* stack = static_cast<QVBoxLayout*>(cards_->layout());
    auto* sharing = new QWidget(cards_);
    auto* sharingStack = new QVBoxLayout(sharing);
    sharingStack->setContentsMargins(0, 0, 0, 0);
    sharingStack->setSpacing(settingsPageFootnoteSpacing);
    auto* card = new SettingsGroupCard(SettingsStrings::groupDataSharing(), sharing);
    DataSharingConsentCenter& consents = consents_;
    bool first = true;
    for (DataSharingConsent consent : allDataSharingConsents) {
        QPointer<DataSharingConsentCenter> centre(&consents);
        auto* toggle = new SettingsToggle(SettingsStrings::dataSharingTitle(consent), [centre, consent](bool on) {
            // Not bound to the page: the answer outlives a page that goes.
            spawn(
                [centre, consent, on]() -> QCoro::Task<void> {
                    if (centre) co_await centre->setEnabled(consent, on);
                },
                centre.data());
        });
        toggle->setObjectName(QStringLiteral("dataSharing_") + QString::fromLatin1(toWire(consent)));
        card->addRow(new SettingsRow(SettingsStrings::dataSharingTitle(consent),
                                     SettingsStrings::dataSharingSubtitle(consent), !first, SettingsMetrics::rowHeight,
                                     toggle));
        onChange([&consents, toggle, consent] { toggle->show(consents.isGranted(consent), true); });
        first = false;
    }
    sharingStack->addWidget(card);
    QLabel* footnote = makeSettingsLabel(SettingsStrings::dataSharingFootnote(), QivTypography::caption,
                                         QivColors::Text::tertiary, sharing, true);
    footnote->setContentsMargins(settingsPageFootnoteInset, 0, settingsPageFootnoteInset, 0);
    footnote->setObjectName(QStringLiteral("dataSharingFootnote"));
    sharingStack->addWidget(footnote);
    stack->addWidget(sharing);

    if (!model_.showsClearBrowsingData()) return;
    SettingsModel& model = model_;
    auto* data = new SettingsGroupCard(SettingsStrings::groupBrowsingData(), cards_);
    data->setObjectName(QStringLiteral("browsingDataCard"));
    auto* clear = new SettingsButton(SettingsStrings::clearBrowsingData(), SettingsButtonStyle::tint(34, 10));
    clear->setObjectName(QStringLiteral("clearBrowsingData"));
    connect(clear, &QAbstractButton::clicked, &model, [&model] { model.clearBrowsingData(); });
    data->addRow(new SettingsRow(SettingsStrings::clearBrowsingData(), SettingsStrings::clearBrowsingDataSubtitle(),
                                 false, SettingsMetrics::rowHeight, clear));
    stack->addWidget(data);
}

void SettingsPageView::buildGeneral() {
    auto* stack = static_cast<QVBoxLayout*>(cards_->layout());
    SettingsModel& model = model_;

    auto* notifications = new SettingsGroupCard(SettingsStrings::groupNotifications(), cards_);
    auto* status = new StatusText({}, QivColors::Text::tertiary);
    status->setObjectName(QStringLiteral("notificationStatus"));
    auto* open = new SettingsButton(SettingsStrings::openSystemSettings(), SettingsButtonStyle::tint(34, 10));
    open->setObjectName(QStringLiteral("notificationSettings"));
    connect(open, &QAbstractButton::clicked, &model, [&model] { model.openNotificationSettings(); });
    notifications->addRow(new SettingsRow(SettingsStrings::systemNotifications(),
                                          SettingsStrings::systemNotificationsSubtitle(), false,
                                          SettingsMetrics::rowHeight,
                                          settingsPageRowOf(nullptr, {status, open}, settingsPageNotificationSpacing)));
    onChange([&model, status] {
        const auto authorization = model.notification();
        status->setVisible(authorization.has_value());
        if (!authorization) return;
        status->setText(title(*authorization));
        status->setToken(settingsPageStatusColour(*authorization == NotificationAuthorization::Authorized));
    });
    stack->addWidget(notifications);

    auto* messages = new SettingsGroupCard(SettingsStrings::groupMessages(), cards_);
    auto* messagesEntry =
        new SettingsEntryRow(SettingsStrings::messagesEntry(), SettingsStrings::messagesEntrySubtitle(), false);
    messagesEntry->setObjectName(QStringLiteral("messagesEntry"));
    connect(messagesEntry, &QAbstractButton::clicked, &model, [&model] { model.openFrame(DesignFrame::M15); });
    auto* supportEntry =
        new SettingsEntryRow(SettingsStrings::supportEntry(), SettingsStrings::supportEntrySubtitle(), true);
    supportEntry->setObjectName(QStringLiteral("supportEntry"));
    connect(supportEntry, &QAbstractButton::clicked, &model, [&model] { model.openFrame(DesignFrame::M16); });
    messages->addRow(messagesEntry);
    messages->addRow(supportEntry);
    stack->addWidget(messages);

    auto* tray = new SettingsGroupCard(SettingsStrings::groupMenuBar(), cards_);
    auto* trayRow = new SettingsRow(SettingsStrings::menuBarInfo(), SettingsStrings::menuBarInfoSubtitle(), false,
                                    SettingsMetrics::rowHeight, nullptr);
    trayRow->setObjectName(QStringLiteral("trayInfo"));
    tray->addRow(trayRow);
    onChange([&model, trayRow] {
        const bool shown = model.trayShown();
        trayRow->titleLabel()->setText(shown ? SettingsStrings::menuBarInfo() : SettingsStrings::trayUnavailable());
        trayRow->setSubtitle(shown ? SettingsStrings::menuBarInfoSubtitle()
                                   : SettingsStrings::trayUnavailableSubtitle());
    });
    stack->addWidget(tray);
}

void SettingsPageView::buildAccount() {
    auto* stack = static_cast<QVBoxLayout*>(cards_->layout());
    SettingsModel& model = model_;
    auto* account = new SettingsGroupCard(SettingsStrings::groupAccount(), cards_);
    auto* security =
        new SettingsEntryRow(SettingsStrings::accountSecurity(), SettingsStrings::accountSecuritySubtitle(), false);
    security->setObjectName(QStringLiteral("accountSecurityEntry"));
    connect(security, &QAbstractButton::clicked, &model, [&model] { model.openFrame(DesignFrame::M29); });
    auto* devices = new SettingsEntryRow(SettingsStrings::devices(), SettingsStrings::devicesSubtitle(), true);
    devices->setObjectName(QStringLiteral("devicesEntry"));
    connect(devices, &QAbstractButton::clicked, &model, [&model] { model.openFrame(DesignFrame::M28); });
    account->addRow(security);
    account->addRow(devices);
    stack->addWidget(account);
}

}  // namespace qiv
