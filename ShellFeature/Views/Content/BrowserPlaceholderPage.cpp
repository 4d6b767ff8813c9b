#include "ShellFeature/Views/Content/BrowserPlaceholderPage.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Texts/ShellStrings.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace qiv {

namespace {

constexpr int blockSpacing = 24;
constexpr int pageInset = 24;
constexpr int logoSize = 72;
constexpr int capsuleHeight = 50;
constexpr int capsuleMaxWidth = 554;
constexpr int capsuleInset = 22;
constexpr int capsuleSpacing = 12;
constexpr int iconSize = 16;
constexpr int captionSpacing = 6;

}  // namespace

BrowserPlaceholderPage::BrowserPlaceholderPage(ShellState& state, QWidget* parent)
    : QWidget(parent), state_(state), focusRequest_(state.state().searchFocusRequest) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(int(ShellMetrics::browserInsetHorizontal) + pageInset, 0,
                              int(ShellMetrics::browserInsetHorizontal) + pageInset,
                              int(ShellMetrics::browserInsetBottom));
    outer->setSpacing(blockSpacing);
    outer->addStretch(1);
    auto* logo = new QivBrandLogo(logoSize, this);
    outer->addWidget(logo, 0, Qt::AlignHCenter);

    capsule_ = new QWidget(this);
    capsule_->setFixedHeight(capsuleHeight);
    capsule_->setMaximumWidth(capsuleMaxWidth);
    capsule_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(capsule_);
    row->setContentsMargins(capsuleInset, 0, capsuleInset, 0);
    row->setSpacing(capsuleSpacing);
    auto* icon = new QLabel(capsule_);
    icon->setPixmap(QivSymbol::pixmap(u"magnifyingglass", QivColors::Icon::tertiary, QSize(iconSize, iconSize),
                                      devicePixelRatioF()));
    row->addWidget(icon);
    field_ = new QLineEdit(capsule_);
    field_->setFrame(false);
    field_->setPlaceholderText(prompt);
    field_->setAccessibleName(prompt);
    qivTextStyle(*field_, QivTypography::body);
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, QivColors::Text::primary.color());
    palette.setColor(QPalette::PlaceholderText, QivColors::Text::tertiary.color());
    palette.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(palette);
    row->addWidget(field_, 1);
    // Full width up to its maximum, centred.
    auto* centring = new QHBoxLayout;
    centring->addStretch(1);
    centring->addWidget(capsule_, 1000);
    centring->addStretch(1);
    outer->addLayout(centring);

    auto* captions = new QVBoxLayout;
    captions->setSpacing(captionSpacing);
    caption_ = new QLabel(this);
    qivTextStyle(*caption_, QivTypography::caption);
    qivForeground(*caption_, QivColors::Text::tertiary);
    caption_->setAlignment(Qt::AlignCenter);
    pending_ = new QivElidedLabel(QString(), {.cut = Qt::ElideMiddle, .tooltip = QivElidedLabel::Tooltip::None}, this);
    pending_->setAlignment(Qt::AlignCenter);
    qivTextStyle(*pending_, QivTypography::caption);
    qivForeground(*pending_, QivColors::Text::secondary);
    captions->addWidget(caption_);
    captions->addWidget(pending_);
    outer->addLayout(captions);
    outer->addStretch(1);

    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setSearchText(text); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { state_.submitSearch(); });
    follow();
    connect(&state_, &ShellState::changed, this, &BrowserPlaceholderPage::follow);
}

void BrowserPlaceholderPage::follow() {
    const ShellState::State& s = state_.state();
    if (field_->text() != s.searchText) field_->setText(s.searchText);
    const DesignFrame frame = state_.currentFrame().value_or(DesignFrame::M06);
    caption_->setText(ShellStrings::placeholderCaption()
                          .arg(QString::fromLatin1(toWire(frame)), subject(frame), implementationStep(frame)));
    pending_->setVisible(s.lastSubmittedQuery.has_value());
    if (s.lastSubmittedQuery) {
        pending_->setText(ShellStrings::placeholderPendingPrefix() + *s.lastSubmittedQuery +
                          ShellStrings::placeholderPendingSuffix());
    }
    if (s.searchFocusRequest != focusRequest_) {
        focusRequest_ = s.searchFocusRequest;
        field_->setFocus(Qt::OtherFocusReason);
        // What is typed next replaces the old text.
        field_->selectAll();
    }
}

QRectF BrowserPlaceholderPage::pageRect() const {
    return QRectF(rect()).adjusted(ShellMetrics::browserInsetHorizontal, 0, -ShellMetrics::browserInsetHorizontal,
                                   -ShellMetrics::browserInsetBottom);
}

void BrowserPlaceholderPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.addRoundedRect(pageRect(), ShellMetrics::browserCornerRadius, ShellMetrics::browserCornerRadius);
    QivShadowPainter::paint(painter, page, QivShadows::card());
    painter.fillPath(page, QivColors::Background::page.color());
    painter.setPen(QPen(QivColors::Border::default_.color(), 1));
    const QRectF inner = pageRect().adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(inner, ShellMetrics::browserCornerRadius - 0.5, ShellMetrics::browserCornerRadius - 0.5);

    QPainterPath capsule;
    const QRectF box = capsule_->geometry();
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QivShadowPainter::paint(painter, capsule, QivShadows::card());
    painter.fillPath(capsule, QivColors::Background::card.color());
}

}  // namespace qiv
