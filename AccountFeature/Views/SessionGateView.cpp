#include "AccountFeature/Views/SessionGateView.h"

#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivRadius.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivSpacing.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "DesignKit/Views/QivCardSurface.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace qiv {
namespace {

QLabel* makeLabel(const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextFormat(Qt::PlainText);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    return label;
}

}  // namespace

SessionGateView::SessionGateView(AccountSession& session, std::function<void(LoginRequest)> openLogin,
                                 std::function<void()> continueBrowsing, QWidget* parent)
    : QWidget(parent),
      session_(session),
      openLogin_(std::move(openLogin)),
      continueBrowsing_(std::move(continueBrowsing)),
      card_(new QWidget(this)) {
    // The page colour under the card's shadow.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QivColors::Background::page.color());
    setPalette(colours);
    setAutoFillBackground(true);
    QivCardSurface::attach(*card_, QivRadius::Semantic::cardHero);
    card_->setFixedWidth(cardWidth);
    auto* column = new QVBoxLayout(card_);
    const int padding = static_cast<int>(QivSpacing::pageHorizontalWide);
    column->setContentsMargins(padding, padding + padding / 2, padding, padding);
    column->setSpacing(static_cast<int>(QivSpacing::StackGap::loginFields));

    auto* logo = new QivBrandLogo(logoSize, card_);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(static_cast<int>(QivSpacing::iconTextGap));
    title_ = makeLabel(QivTypography::headline, QivColors::Text::primary, card_);
    message_ = makeLabel(QivTypography::body, QivColors::Text::secondary, card_);
    hint_ = makeLabel(QivTypography::caption, QivColors::Text::tertiary, card_);
    column->addWidget(title_);
    column->addWidget(message_);
    column->addWidget(hint_);
    // The buttons in a block of their own, so a case without any leaves no gap.
    buttons_ = new QWidget(card_);
    auto* buttonColumn = new QVBoxLayout(buttons_);
    buttonColumn->setContentsMargins(0, static_cast<int>(QivSpacing::iconTextGap), 0, 0);
    buttonColumn->setSpacing(static_cast<int>(QivSpacing::StackGap::loginFields));
    const auto primary = AccountButtonStyle::primary(AccountMetrics::dialogButtonHeight);
    retry_ = new AccountButton(AccountStrings::retry(), primary, buttons_);
    login_ = new AccountButton(AccountStrings::recoveryLoginWithEmail(), primary, buttons_);
    continue_ = new AccountButton(AccountStrings::continueBrowsing(),
                                  AccountButtonStyle::secondary(AccountMetrics::dialogButtonHeight), buttons_);
    buttonColumn->addWidget(retry_);
    buttonColumn->addWidget(login_);
    buttonColumn->addWidget(continue_);
    column->addWidget(buttons_);

    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(card_, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    connect(retry_, &QAbstractButton::clicked, this, &SessionGateView::retry);
    connect(login_, &QAbstractButton::clicked, this, &SessionGateView::openLogin);
    connect(continue_, &QAbstractButton::clicked, this, [this] {
        if (continueBrowsing_) continueBrowsing_();
    });
    follow();
    connect(&session_, &AccountSession::changed, this, &SessionGateView::follow);
}

QRect SessionGateView::cardRect() const { return card_->geometry(); }

void SessionGateView::follow() {
    const SessionGateContent next = SessionGateContent::of(session_.state());
    if (next == content_ && !title_->text().isEmpty()) return;
    content_ = next;
    title_->setText(content_.title);
    message_->setText(content_.message);
    message_->setVisible(!content_.message.isEmpty());
    hint_->setText(content_.hint);
    hint_->setVisible(!content_.hint.isEmpty());
    retry_->setVisible(content_.showsRetry);
    retry_->setEnabled(content_.retryEnabled);
    login_->setVisible(content_.showsLogin);
    continue_->setVisible(content_.showsContinueBrowsing);
    buttons_->setVisible(content_.showsRetry || content_.showsLogin || content_.showsContinueBrowsing);
    card_->setVisible(content_.kind != SessionGateContent::Kind::Hidden);
    // Wrapped texts need the height they take at the card's width, which the
    // outer layout does not ask for by itself.
    card_->setFixedHeight(card_->layout()->totalHeightForWidth(cardWidth));
    update();
}

void SessionGateView::retry() {
    if (!content_.retryEnabled) return;
    spawn([&session = session_]() -> QCoro::Task<void> { co_await session.retry(); }, this);
}

void SessionGateView::openLogin() {
    const auto* recovery = std::get_if<AccountSession::Recovery>(&session_.state().phase);
    if (recovery == nullptr || !openLogin_) return;
    openLogin_(LoginRequest{recovery->reason, recovery->notice});
}

}  // namespace qiv
