#include "AccountFeature/Views/SessionGateView.h"

#include "AccountFeature/AccountSession.h"
#include "AccountFeature/AccountStrings.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivRadius.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivSpacing.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBrandLogo.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qiv {
namespace {

// A gate button: the main action on the brand gradient, the other on the card
// with a border. Pressed dims it; disabled fades it.
class GateButton final : public QPushButton {
public:
    GateButton(QString text, bool primary, QWidget* parent) : QPushButton(std::move(text), parent), primary_(primary) {
        setFixedHeight(SessionGateView::buttonHeight);
        setCursor(Qt::PointingHandCursor);
        qivTextStyle(*this, QivTypography::button);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) painter.setOpacity(0.55);
        else if (isDown()) painter.setOpacity(primary_ ? 0.85 : 0.8);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, QivRadius::r12, QivRadius::r12);
        if (primary_) {
            QLinearGradient gradient = QivGradients::primary().linearGradient();
            gradient.setCoordinateMode(QGradient::ObjectMode);
            painter.fillPath(shape, gradient);
        } else {
            painter.fillPath(shape, QivColors::Background::card.color());
            painter.setPen(QPen(QivColors::Border::strong.color(), 1));
            painter.drawPath(shape);
        }
        qivTextStyle(painter, QivTypography::button);
        qivForeground(painter, primary_ ? QivColors::Text::onPrimary : QivColors::Text::primary);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool primary_;
};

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
    setAutoFillBackground(false);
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
    retry_ = new GateButton(AccountStrings::retry(), true, buttons_);
    login_ = new GateButton(AccountStrings::recoveryLoginWithEmail(), true, buttons_);
    continue_ = new GateButton(AccountStrings::continueBrowsing(), false, buttons_);
    buttonColumn->addWidget(retry_);
    buttonColumn->addWidget(login_);
    buttonColumn->addWidget(continue_);
    column->addWidget(buttons_);

    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(card_, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    connect(retry_, &QPushButton::clicked, this, &SessionGateView::retry);
    connect(login_, &QPushButton::clicked, this, &SessionGateView::openLogin);
    connect(continue_, &QPushButton::clicked, this, [this] {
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

void SessionGateView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QivColors::Background::page.color());
    if (!card_->isVisible()) return;
    QPainterPath card;
    card.addRoundedRect(QRectF(card_->geometry()), QivRadius::Semantic::cardHero, QivRadius::Semantic::cardHero);
    QivShadowPainter::paint(painter, card, QivShadows::card());
    painter.fillPath(card, QivColors::Background::card.color());
}

}  // namespace qiv
