#include "AccountFeature/Views/Pages/ProfilePageView.h"

#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountChannelModel.h"
#include "AccountFeature/Center/AccountClosureModel.h"
#include "AccountFeature/Center/AccountDevicesModel.h"
#include "AccountFeature/Center/EmailBindingForm.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Views/Kit/AccountAvatar.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountCardTitle.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "AccountFeature/Views/Kit/AccountSymbolButton.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Pages/AccountPageLayout.h"
#include "AccountFeature/Views/Pages/ProfileChannelCard.h"
#include "AccountFeature/Views/Pages/ProfilePageParts.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "ShellFeature/State/ShellState.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace qiv {

namespace {

// The header's gradient in its rounded shape.
class ProfilePageHeader final : public QWidget {
public:
    explicit ProfilePageHeader(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("profile-header"));
        setFixedHeight(int(AccountMetrics::profileHeaderHeight));
        QivCardSurface::attachShadow(*this, AccountMetrics::profileHeaderRadius, QivShadows::blueSoft());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), AccountMetrics::profileHeaderRadius, AccountMetrics::profileHeaderRadius);
        QLinearGradient gradient = QivGradients::primaryVivid().linearGradient();
        gradient.setCoordinateMode(QGradient::ObjectMode);
        painter.fillPath(shape, gradient);
    }
};

// The entry cards in three flexible columns.
class ProfilePageGrid final : public QWidget {
public:
    explicit ProfilePageGrid(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("profile-entries")); }
    void add(EntryCard* card) {
        card->setParent(this);
        cards_.push_back(card);
        setMinimumHeight(heightFor());
    }
    int heightFor() const {
        const auto cells = AccountPageLayout::entryGrid(int(cards_.size()), 300, AccountMetrics::entryCardHeight,
                                                        AccountMetrics::entryGridSpacing);
        return cells.empty() ? 0 : int(cells.back().bottom());
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const auto cells = AccountPageLayout::entryGrid(int(cards_.size()), width(), AccountMetrics::entryCardHeight,
                                                        AccountMetrics::entryGridSpacing);
        for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->setGeometry(cells[i].toRect());
    }

private:
    std::vector<EntryCard*> cards_;
};

}  // namespace

ProfilePageView::ProfilePageView(AccountCenter& center, ShellState& shell, QString appVersion,
                                 std::function<void(const QString&)> copyToPasteboard, QWidget* parent)
    : AccountPageScroll(parent),
      center_(center),
      session_(center.session()),
      shell_(&shell),
      appVersion_(std::move(appVersion)),
      copyToPasteboard_(std::move(copyToPasteboard)) {
    setObjectName(QStringLiteral("profile-page"));
    if (center_.channel().available()) channelCard_ = new ProfileChannelCard(center_.channel(), session_, this);
    connect(&session_, &AccountSession::changed, this, [this] {
        requestRender();
        followChannelCard();
    });
    // The devices entry shows the account's limit; the logout link follows the closure.
    connect(&center_.devices(), &AccountDevicesModel::changed, this, &ProfilePageView::requestRender);
    connect(&center_.closure(), &AccountClosureModel::changed, this, &ProfilePageView::requestRender);
    connect(&shell, &ShellState::changed, this, &ProfilePageView::requestRender);
    rerender();
}

ProfilePageView::~ProfilePageView() {
    disconnect(&session_, nullptr, this, nullptr);
    disconnect(&center_.devices(), nullptr, this, nullptr);
    disconnect(&center_.closure(), nullptr, this, nullptr);
    channelTask_.cancel();
    if (channelShown_) center_.channel().pageDisappeared();
}

void ProfilePageView::showEvent(QShowEvent* event) {
    AccountPageScroll::showEvent(event);
    if (!event->spontaneous()) followChannelCard();
}

void ProfilePageView::hideEvent(QHideEvent* event) {
    AccountPageScroll::hideEvent(event);
    if (!event->spontaneous()) followChannelCard();
}

void ProfilePageView::followChannelCard() {
    const bool shown = isVisible() && channelCard_;
    if (shown == channelShown_) return;
    channelShown_ = shown;
    if (shown) {
        QPointer<AccountChannelModel> channel(&center_.channel());
        channelTask_ = spawn(
            [channel]() -> QCoro::Task<void> {
                if (channel) co_await channel->pageAppeared();
            },
            this);
    } else {
        channelTask_.cancel();
        center_.channel().pageDisappeared();
    }
}

QWidget* ProfilePageView::render() {
    auto* content = new QWidget;
    QVBoxLayout* column = makeAccountPageColumn(*content);
    column->addWidget(header(content));
    column->addWidget(entryGrid(content));
    // The same card in each build: moved into the new content before the old one goes.
    if (channelCard_) column->addWidget(channelCard_, 0, Qt::AlignHCenter);
    QPointer<AccountClosureModel> closure(&center_.closure());
    auto* logout =
        new AccountButton(AccountStrings::logout(),
                          AccountButtonStyle::link(QivColors::Text::danger, QivTypography::bodyMedium), content);
    logout->setObjectName(QStringLiteral("profile-logout"));
    logout->setFixedHeight(24);
    logout->setEnabled(center_.closure().actionsEnabled());
    connect(logout, &QAbstractButton::clicked, logout, [closure] {
        if (closure) closure->requestLogout();
    });
    column->addWidget(logout, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return content;
}

QWidget* ProfilePageView::header(QWidget* parent) {
    const auto profile = session_.profile();
    const bool bound = profile && profile->emailBound;
    auto* header = new ProfilePageHeader(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(18);
    row->addWidget(new AccountAvatar(AccountMetrics::profileAvatarSize, true, header));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addStretch(1);
    auto* name =
        makeAccountLabel(profile ? AccountPresentation::displayName(*profile) : AccountStrings::profileLoading(),
                         QivTypography::headline, QivColors::Text::onPrimary, header);
    name->setObjectName(QStringLiteral("profile-name"));
    texts->addWidget(name);
    if (profile) {
        auto* idLine = new QHBoxLayout;
        idLine->setSpacing(6);
        auto* id = new QivElidedLabel(AccountPresentation::headerIdLine(*profile),
                                      {.cut = Qt::ElideMiddle,
                                       .tooltip = QivElidedLabel::Tooltip::None,
                                       .width = QivElidedLabel::Width::WholeKeepingBothEnds},
                                      header);
        qivTextStyle(*id, QivTypography::caption);
        qivForeground(*id, QivColors::Text::onPrimary);
        id->setObjectName(QStringLiteral("profile-id"));
        idLine->addWidget(id);
        auto* copy = new AccountSymbolButton(QStringLiteral("doc.on.doc"), QivColors::Text::onPrimary, 11, header);
        copy->setObjectName(QStringLiteral("profile-copy-id"));
        copy->setAccessibleName(AccountStrings::copyId());
        copy->setCursor(Qt::PointingHandCursor);
        const QString identifier = profile->displayId && !profile->displayId->empty()
                                       ? QString::fromStdString(*profile->displayId)
                                       : QString::fromStdString(profile->uid);
        QPointer<AccountSession> session(&session_);
        connect(copy, &QAbstractButton::clicked, copy, [copyTo = copyToPasteboard_, identifier, session] {
            if (copyTo) copyTo(identifier);
            if (session) session->showToast(AccountStrings::idCopied());
        });
        idLine->addWidget(copy);
        idLine->addStretch(1);
        texts->addLayout(idLine);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    QPointer<ShellState> shell = shell_;
    const bool unread = shell_ && shell_->state().unreadMessages > 0;
    auto* bell = new HeaderIconButton(QStringLiteral("bell"), AccountStrings::messagesButton(), unread, header);
    bell->setObjectName(QStringLiteral("profile-messages"));
    connect(bell, &QAbstractButton::clicked, bell, [shell] {
        if (shell) shell->open(DesignFrame::M15);
    });
    row->addWidget(bell);
    row->addSpacing(8 - 18);
    auto* gear = new HeaderIconButton(QStringLiteral("gearshape"), AccountStrings::settingsButton(), false, header);
    gear->setObjectName(QStringLiteral("profile-settings"));
    connect(gear, &QAbstractButton::clicked, gear, [shell] {
        if (shell) shell->open(DesignFrame::M10);
    });
    row->addWidget(gear);
    auto* entry =
        new HeaderOutlineButton(bound ? AccountStrings::entrySecurity() : AccountStrings::bindEmailAction(), header);
    entry->setObjectName(QStringLiteral("profile-email-entry"));
    entry->setAccessibleName(QStringLiteral("profile-email-entry"));
    entry->setToolTip(bound ? AccountStrings::emailEntryBoundHelp() : AccountStrings::emailEntryUnboundHelp());
    entry->setEnabled(profile && center_.closure().actionsEnabled());
    QPointer<EmailBindingForm> binding(&center_.binding());
    QPointer<AccountSession> session(&session_);
    connect(entry, &QAbstractButton::clicked, entry, [binding, session, shell] {
        if (!binding || !session) return;
        const auto now = session->profile();
        if (now && now->emailBound) {
            if (shell) shell->open(DesignFrame::M29);
            return;
        }
        spawn([binding]() -> QCoro::Task<void> {
            if (binding) co_await binding->start();
        });
    });
    row->addWidget(entry);
    return header;
}

QWidget* ProfilePageView::entryGrid(QWidget* parent) {
    const auto profile = session_.profile();
    const bool bound = profile && profile->emailBound;
    auto* grid = new ProfilePageGrid(parent);
    QPointer<ShellState> shell = shell_;
    auto add = [&](const char* name, const QString& symbol, QivColorToken tint, const QString& title,
                   const QString& detail, DesignFrame opens) {
        auto* card = new EntryCard(symbol, tint, title, detail);
        card->setObjectName(QString::fromLatin1(name));
        QObject::connect(card, &QAbstractButton::clicked, card, [shell, opens] {
            if (shell) shell->open(opens);
        });
        grid->add(card);
    };
    std::optional<std::int64_t> limit;
    if (const auto& list = center_.devices().state().list) limit = list->deviceLimit;
    add("entry-devices", QStringLiteral("desktopcomputer"), QivColors::Background::successTint,
        AccountStrings::entryDevices(), AccountPresentation::devicesEntrySubtitle(profile ? limit : std::nullopt),
        DesignFrame::M28);
    add("entry-security", QStringLiteral("lock.shield"), QivColors::Background::warningTint,
        AccountStrings::entrySecurity(),
        bound ? AccountStrings::entrySecuritySubtitleBound() : AccountStrings::entrySecuritySubtitleUnbound(),
        DesignFrame::M29);
    add("entry-invite", QStringLiteral("gift"), QivColors::Background::dangerTint, AccountStrings::entryInvite(),
        AccountStrings::entryInviteSubtitle(), DesignFrame::M22);
    add("entry-about", QStringLiteral("info.circle"), QivColors::Background::page, AccountStrings::entryAbout(),
        AccountStrings::entryAboutSubtitle(appVersion_), DesignFrame::M23);
    return grid;
}

}  // namespace qiv
