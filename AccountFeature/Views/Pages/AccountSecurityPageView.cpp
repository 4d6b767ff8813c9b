#include "AccountFeature/Views/Pages/AccountSecurityPageView.h"

#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountClosureModel.h"
#include "AccountFeature/Center/EmailBindingForm.h"
#include "AccountFeature/Center/PasswordChangeForm.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Views/Kit/AccountAvatar.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountCardTitle.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountRow.h"
#include "AccountFeature/Views/Pages/AccountPageLayout.h"
#include "AccountFeature/Views/Pages/DeletionBannerView.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "ShellFeature/State/ShellState.h"

#include <QtCore/QTimeZone>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

// The copy chip: brand text on the brand tint, 34 high.
class AccountSecurityChip final : public QAbstractButton {
public:
    explicit AccountSecurityChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(QFontMetrics(QivTypography::labelMedium.font()).horizontalAdvance(text) + 28, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isDown() ? 0.8 : 1.0);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(shape, QivColors::Background::brandTint.color());
        painter.setFont(QivTypography::labelMedium.font());
        painter.setPen(QivColors::Text::brand.color());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

QVBoxLayout* accountSecurityCardStack(AccountPageCard* card, int horizontal, int vertical, int spacing) {
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(horizontal, vertical, horizontal, vertical);
    stack->setSpacing(spacing);
    return stack;
}

}  // namespace

AccountSecurityPageView::AccountSecurityPageView(AccountCenter& center, ShellState& shell,
                                                 std::function<void(const QString&)> copyToPasteboard, QWidget* parent)
    : AccountPageScroll(parent),
      center_(center),
      session_(center.session()),
      shell_(&shell),
      copyToPasteboard_(std::move(copyToPasteboard)) {
    setObjectName(QStringLiteral("security-page"));
    connect(&center_.closure(), &AccountClosureModel::changed, this, &AccountSecurityPageView::requestRender);
    connect(&session_, &AccountSession::changed, this, &AccountSecurityPageView::requestRender);
    // The window's width decides the columns; the shell announces its changes.
    connect(&shell, &ShellState::changed, this, [this] {
        if (shell_ && shell_->stacksTwoColumnPages() != stacked_) requestRender();
    });
    rerender();
}

void AccountSecurityPageView::startBinding() {
    QPointer<EmailBindingForm> binding(&center_.binding());
    spawn([binding]() -> QCoro::Task<void> {
        if (binding) co_await binding->start();
    });
}

QWidget* AccountSecurityPageView::render() {
    stacked_ = shell_ && shell_->stacksTwoColumnPages();
    auto* content = new QWidget;
    QVBoxLayout* column = makeAccountPageColumn(*content);
    if (const auto banner = center_.closure().state().deletionBanner) {
        QPointer<AccountClosureModel> closure(&center_.closure());
        column->addWidget(new DeletionBannerView(
            *banner,
            [closure] {
                if (closure) closure->confirmPendingDeletion();
            },
            content));
    }
    auto* left = new QWidget(content);
    left->setObjectName(QStringLiteral("security-left"));
    auto* leftStack = new QVBoxLayout(left);
    leftStack->setContentsMargins(0, 0, 0, 0);
    leftStack->setSpacing(16);
    leftStack->addWidget(profileCard(left));
    leftStack->addWidget(bindingCard(left, stacked_));
    auto* right = new QWidget(content);
    right->setObjectName(QStringLiteral("security-right"));
    auto* rightStack = new QVBoxLayout(right);
    rightStack->setContentsMargins(0, 0, 0, 0);
    rightStack->setSpacing(16);
    rightStack->addWidget(securityCard(right));
    rightStack->addWidget(dangerCard(right));
    if (stacked_) {
        column->addWidget(left);
        column->addWidget(right);
    } else {
        auto* columns = new QHBoxLayout;
        columns->setSpacing(int(AccountPageLayout::securityColumnSpacing));
        left->setFixedWidth(int(AccountPageLayout::securityLeftWidth));
        columns->addWidget(left, 0, Qt::AlignTop);
        rightStack->addStretch(1);
        columns->addWidget(right, 1, Qt::AlignTop);
        column->addLayout(columns);
    }
    column->addStretch(1);
    return content;
}

QWidget* AccountSecurityPageView::profileCard(QWidget* parent) {
    const auto profile = session_.profile();
    auto* card = new AccountPageCard(20, parent);
    card->setObjectName(QStringLiteral("security-profile-card"));
    card->setFixedHeight(100);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    row->addWidget(new AccountAvatar(60, false, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name =
        makeAccountLabel(profile ? AccountPresentation::displayName(*profile) : AccountStrings::profileLoading(),
                         QivTypography::pageTitle, QivColors::Text::primary, card);
    name->setObjectName(QStringLiteral("security-name"));
    texts->addWidget(name);
    if (profile) {
        auto* id = makeAccountLabel(AccountPresentation::securityIdLine(*profile, QTimeZone::systemTimeZone()),
                                    QivTypography::caption, QivColors::Text::tertiary, card);
        id->setObjectName(QStringLiteral("security-id"));
        texts->addWidget(id);
    }
    row->addLayout(texts, 1);
    row->addSpacing(8);
    if (profile) {
        auto* chip = new AccountSecurityChip(AccountStrings::copyId(), card);
        chip->setObjectName(QStringLiteral("security-copy-id"));
        const QString identifier = profile->displayId && !profile->displayId->empty()
                                       ? QString::fromStdString(*profile->displayId)
                                       : QString::fromStdString(profile->uid);
        QPointer<AccountSession> session(&session_);
        connect(chip, &QAbstractButton::clicked, chip, [copy = copyToPasteboard_, identifier, session] {
            if (copy) copy(identifier);
            if (session) session->showToast(AccountStrings::idCopied());
        });
        row->addWidget(chip);
    }
    return card;
}

QWidget* AccountSecurityPageView::bindingCard(QWidget* parent, bool stacked) {
    const auto profile = session_.profile();
    const bool bound = profile && profile->emailBound;
    auto* card = new AccountPageCard(20, parent);
    card->setObjectName(QStringLiteral("security-binding-card"));
    if (!stacked) card->setMinimumHeight(594);
    auto* stack = accountSecurityCardStack(card, 20, 16, 0);
    stack->addWidget(new AccountCardTitle(AccountStrings::bindingSection(), card));
    QString detail;
    if (profile) {
        detail =
            bound && profile->email ? QString::fromStdString(*profile->email) : AccountStrings::emailUnboundDetail();
    }
    QWidget* trailing = nullptr;
    if (bound) {
        auto* done = new QWidget;
        auto* line = new QHBoxLayout(done);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto* mark = new QLabel(done);
        mark->setPixmap(QivSymbol::pixmap(u"checkmark", QivColors::Text::success, {12, 12}, 2));
        line->addWidget(mark);
        line->addWidget(
            makeAccountLabel(AccountStrings::emailBound(), QivTypography::labelMedium, QivColors::Text::success, done));
        trailing = done;
    } else {
        trailing = makeAccountPageLink(
            AccountStrings::bindEmailAction(), QivColors::Brand::focus, [this] { startBinding(); }, nullptr);
    }
    trailing->setObjectName(QStringLiteral("security-email-trailing"));
    auto* email = new AccountRow(
        {QStringLiteral("envelope"), QivColors::Background::brandTint, AccountStrings::emailRow(), detail, true},
        trailing, card);
    email->setObjectName(QStringLiteral("security-email-row"));
    stack->addWidget(email);
    QPointer<AccountCenter> center(&center_);
    auto* signIn = makeAccountPageLink(
        AccountStrings::loginOtherAction(), QivColors::Brand::focus,
        [center, bound] {
            if (!center) return;
            center->hooks().openLogin(LoginSwitchAccount{bound, center->hooks().isVPNConnected()}, false);
        },
        nullptr);
    signIn->setObjectName(QStringLiteral("security-sign-in"));
    stack->addWidget(new AccountRow({QStringLiteral("person.2"), QivColors::Background::page,
                                     AccountStrings::loginOtherRow(), AccountStrings::loginOtherDetail(), false},
                                    signIn, card));
    stack->addStretch(1);
    return card;
}

QWidget* AccountSecurityPageView::securityCard(QWidget* parent) {
    const auto profile = session_.profile();
    const bool bound = profile && profile->emailBound;
    auto* card = new AccountPageCard(20, parent);
    card->setObjectName(QStringLiteral("security-security-card"));
    auto* stack = accountSecurityCardStack(card, 20, 16, 0);
    stack->addWidget(new AccountCardTitle(AccountStrings::securitySection(), card));
    QPointer<PasswordChangeForm> form(&center_.password());
    QPointer<AccountClosureModel> closure(&center_.closure());
    QWidget* password =
        bound ? makeAccountPageLink(
                    AccountStrings::changePasswordAction(), QivColors::Brand::focus,
                    [form] {
                        if (form) form->start();
                    },
                    nullptr)
              : makeAccountPageLink(
                    AccountStrings::bindEmailAction(), QivColors::Brand::focus, [this] { startBinding(); }, nullptr);
    password->setObjectName(QStringLiteral("security-password-link"));
    stack->addWidget(
        new AccountRow({std::nullopt, QivColors::Background::page, AccountStrings::passwordRow(),
                        bound ? AccountStrings::passwordRowDetail() : AccountStrings::passwordNotSetMessage(), true},
                       password, card));
    QPointer<ShellState> shell = shell_;
    auto* devices = makeAccountPageLink(
        AccountStrings::entryDevices(), QivColors::Brand::focus,
        [shell] {
            if (shell) shell->open(DesignFrame::M28);
        },
        nullptr);
    devices->setObjectName(QStringLiteral("security-devices-link"));
    stack->addWidget(new AccountRow({std::nullopt, QivColors::Background::page, AccountStrings::devicesRow(),
                                     AccountStrings::devicesRowDetail(), true},
                                    devices, card));
    auto* logout = makeAccountPageLink(
        AccountStrings::logout(), QivColors::Text::danger,
        [closure] {
            if (closure) closure->requestLogout();
        },
        nullptr);
    logout->setObjectName(QStringLiteral("security-logout"));
    logout->setEnabled(center_.closure().actionsEnabled());
    std::optional<QString> warning;
    if (!bound) warning = AccountStrings::unboundLogoutFootnote();
    stack->addWidget(new AccountRow(
        {std::nullopt, QivColors::Background::page, AccountStrings::logout(), warning, false}, logout, card));
    return card;
}

QWidget* AccountSecurityPageView::dangerCard(QWidget* parent) {
    auto* card = new AccountPageCard(20, parent);
    card->setObjectName(QStringLiteral("security-danger-card"));
    auto* stack = accountSecurityCardStack(card, 20, 20, 10);
    stack->addWidget(new AccountCardTitle(AccountStrings::dangerSection(), card));
    stack->addWidget(makeAccountLabel(AccountStrings::dangerWarning(), QivTypography::caption,
                                      QivColors::Text::secondary, card, true));
    auto* remove = new AccountButton(AccountStrings::deleteAccount(), AccountButtonStyle::danger(), card);
    remove->setObjectName(QStringLiteral("security-delete"));
    remove->setEnabled(center_.closure().actionsEnabled());
    QPointer<AccountClosureModel> closure(&center_.closure());
    connect(remove, &QAbstractButton::clicked, remove, [closure] {
        if (closure) closure->requestDelete();
    });
    stack->addWidget(remove);
    return card;
}

}  // namespace qiv
