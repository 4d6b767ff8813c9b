#include "SettingsFeature/Views/Invite/InvitePageView.h"

#include "CoreKit/BoundedText.h"
#include "CoreKit/DisplayText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBreakingLabel.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DesignKit/Views/QivMeasuredRowsInSight.h"
#include "DesignKit/Views/QivPlainText.h"
#include "DesignKit/Views/QivToast.h"
#include "SettingsFeature/Invite/InviteModel.h"
#include "SettingsFeature/QRCode/InviteQRCode.h"
#include "SettingsFeature/QRCode/InviteQRCodeView.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Invite/InviteBindOverlay.h"
#include "SettingsFeature/Views/Kit/PageStateView.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsRoundedBox.h"
#include "SettingsFeature/Views/Kit/SettingsScrollArea.h"

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>

#include <memory>
#include <vector>

namespace qiv {

namespace {

constexpr int invitePageCardRadius = 20;
constexpr int invitePageQRSize = 200;
constexpr int invitePageQRPadding = 16;
constexpr int invitePageGap = 14;

// The backend's code as every part of the page shows it: one bounded line.
QString shownInviteCode(const InviteModel& model) {
    return model.invite() ? boundedText(model.invite()->code, &displayText::singleLine, nameBound, QStringLiteral("…"))
                          : QString();
}

// The share control: the share symbol on the tint, as the kit's tint button.
class InvitePageShareButton : public QAbstractButton {
public:
    InvitePageShareButton() {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) painter.setOpacity(0.7);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(shape, QivColors::Background::brandTint.color());
        const QSize glyph(15, 15);
        const QPixmap symbol =
            QivSymbol::pixmap(u"square.and.arrow.up", QivColors::Text::brand, glyph, devicePixelRatioF());
        painter.drawPixmap(
            QRectF(QPointF((width() - glyph.width()) / 2.0, (height() - glyph.height()) / 2.0), QSizeF(glyph)), symbol,
            QRectF(symbol.rect()));
    }
};

QWidget* invitePageDivided(QWidget* row) {
    // A 1-point divider across the row's top edge.
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* line = new SettingsRoundedBox(0, QivColors::Border::divider, std::nullopt);
    line->setFixedHeight(1);
    stack->addWidget(line);
    stack->addWidget(row);
    return holder;
}

}  // namespace

InvitePageView::InvitePageView(InviteModel& model, bool stacked, Sleeper& sleeper, QWidget* parent)
    : QWidget(parent),
      model_(model),
      stacked_(stacked),
      refresh_(
          *this, model_, [this] { return model_.appear(); }, [this] { build(); }) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    QPointer<InviteModel> held(&model_);
    toast_ = QivToastOverlay::consuming(*this, sleeper, QivToastStyle::settings(), [held] {
        if (held && held->toast()) held->consumeToast();
    });
    connect(&model_, &InviteModel::changed, this, [this] {
        toast_->setText(model_.toast());
        refresh_.scheduleRebuild();
    });
    toast_->setText(model_.toast());
    refresh_.rebuild();
}

InvitePageView::~InvitePageView() {
    disconnect(&model_, nullptr, this, nullptr);
    delete std::exchange(toast_, nullptr);
}

void InvitePageView::setStacked(bool stacked) {
    if (stacked_ == stacked) return;
    stacked_ = stacked;
    refresh_.rebuild();
}

void InvitePageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh_.shown(*event);
}

void InvitePageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refresh_.hidden(*event);
}

void InvitePageView::build() {
    // Never inside a control's own click (model changes rebuild on a later turn).
    delete std::exchange(body_, nullptr);
    using Kind = InviteModel::LoadState::Kind;
    const InviteModel::LoadState& state = model_.loadState();
    const bool hasInvite = model_.invite().has_value();
    QPointer<InviteModel> model(&model_);
    if (state.kind() == Kind::Idle || (!hasInvite && state.kind() == Kind::Loading)) {
        body_ = new PageStateView(PageStateView::Loading{});
    } else if (!hasInvite && state.kind() == Kind::Failed) {
        body_ = new PageStateView(PageStateView::Failed{state.text(), [this, model] {
                                                            refresh_.run([model]() -> QCoro::Task<void> {
                                                                if (model) co_await model->load();
                                                            });
                                                        }});
    }
    if (body_) {
        body_->setObjectName(QStringLiteral("inviteState"));
        QivCardSurface::attach(*body_, SettingsMetrics::pageCardRadius);
    } else {
        body_ = makeContent();
    }
    body_->setParent(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    body_->show();
    if (toast_->view()) toast_->view()->raise();
}

QWidget* InvitePageView::makeContent() {
    auto* side = new QWidget;
    auto* sideStack = new QVBoxLayout(side);
    sideStack->setContentsMargins(0, 0, 0, 0);
    sideStack->setSpacing(16);
    sideStack->addWidget(makeRules());
    sideStack->addWidget(makeProgress());
    sideStack->addWidget(makeCampaigns());
    sideStack->addStretch(1);
    QWidget* qr = makeQRCard();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("inviteContent"));
    if (stacked_) {
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(int(SettingsMetrics::columnSpacing));
        qr->setFixedHeight(stackedQRCardHeight);
        stack->addWidget(qr);
        stack->addWidget(side);
        auto* outer = new QVBoxLayout(content);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(makeSettingsScrollArea(column));
    } else {
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(int(SettingsMetrics::columnSpacing));
        qr->setFixedWidth(int(SettingsMetrics::qrCardWidth));
        row->addWidget(qr);
        row->addWidget(makeSettingsScrollArea(side), 1);
    }
    return content;
}

QWidget* InvitePageView::makeQRCard() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("inviteQRCard"));
    QivCardSurface::attach(*card, SettingsMetrics::pageCardRadius);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(28, 28, 28, 0);
    stack->setSpacing(0);

    auto* tag = makeSettingsLabel(SettingsStrings::inviteTag(model_.rewardDays()), QivTypography::labelMedium,
                                  QivColors::Text::danger);
    tag->setObjectName(QStringLiteral("inviteTag"));
    tag->setAlignment(Qt::AlignCenter);
    auto* tagBox = new SettingsRoundedBox(13.5, QivColors::Background::dangerTint, std::nullopt);
    auto* tagRow = new QHBoxLayout(tagBox);
    tagRow->setContentsMargins(12, 0, 12, 0);
    tagRow->addWidget(tag);
    tagBox->setFixedHeight(27);
    stack->addWidget(tagBox, 0, Qt::AlignHCenter);

    const std::optional<QString> content = model_.qrContent();
    stack->addSpacing(invitePageGap);
    if (content) {
        auto* plate = new SettingsRoundedBox(20, QivColors::Background::card, QivColors::Border::default_);
        auto* plateRow = new QVBoxLayout(plate);
        plateRow->setContentsMargins(invitePageQRPadding, invitePageQRPadding, invitePageQRPadding,
                                     invitePageQRPadding);
        auto* code = new InviteQRCodeView(*content, invitePageQRSize);
        code->setObjectName(QStringLiteral("inviteQR"));
        plateRow->addWidget(code);
        stack->addWidget(plate, 0, Qt::AlignHCenter);
        stack->addSpacing(invitePageGap);
        QLabel* title =
            makeSettingsLabel(SettingsStrings::inviteQRTitle(), QivTypography::pageTitle, QivColors::Text::primary);
        stack->addWidget(title, 0, Qt::AlignHCenter);
        stack->addSpacing(invitePageGap);
        QLabel* subtitle = makeSettingsLabel(SettingsStrings::inviteQRSubtitle(), QivTypography::caption,
                                             QivColors::Text::secondary, nullptr, true);
        subtitle->setAlignment(Qt::AlignHCenter);
        stack->addWidget(subtitle);
    } else {
        QLabel* none = makeSettingsLabel(SettingsStrings::inviteQRUnavailable(), QivTypography::caption,
                                         QivColors::Text::tertiary, nullptr, true);
        none->setObjectName(QStringLiteral("inviteQRUnavailable"));
        none->setAlignment(Qt::AlignCenter);
        none->setFixedHeight(invitePageQRSize + 2 * invitePageQRPadding);
        stack->addWidget(none);
    }
    stack->addSpacing(invitePageGap);
    stack->addWidget(makeCodeBox());
    stack->addSpacing(invitePageGap);
    stack->addStretch(1);
    if (content) {
        QPointer<InviteModel> model(&model_);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* copyLink = new SettingsButton(SettingsStrings::inviteCopyLink(),
                                            SettingsButtonStyle::secondary(44, 14, QivTypography::bodyMedium, true));
        copyLink->setObjectName(QStringLiteral("inviteCopyLink"));
        connect(copyLink, &QAbstractButton::clicked, this, [model] {
            if (model) model->copyLink();
        });
        auto* save = new SettingsButton(SettingsStrings::inviteSaveQR(),
                                        SettingsButtonStyle::gradient(44, 14, QivTypography::bodyMedium));
        save->setObjectName(QStringLiteral("inviteSaveQR"));
        connect(save, &QAbstractButton::clicked, this, [this, model] {
            if (!model) return;
            const std::optional<QString> now = model->qrContent();
            std::optional<QByteArray> png = now ? InviteQRCode::pngData(*now) : std::nullopt;
            refresh_.run([model, png = std::move(png)]() -> QCoro::Task<void> {
                if (model) co_await model->saveQR(png);
            });
        });
        row->addWidget(copyLink, 1);
        row->addWidget(save, 1);
        stack->addLayout(row);
        stack->addSpacing(28);
    }
    return card;
}

QWidget* InvitePageView::makeCodeBox() {
    auto* box = new SettingsRoundedBox(14, QivColors::Background::page, QivColors::Border::default_);
    box->setObjectName(QStringLiteral("inviteCodeBox"));
    box->setFixedHeight(50);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(17, 0, 8, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(
        makeSettingsLabel(SettingsStrings::inviteCodeLabel(), QivTypography::micro, QivColors::Text::tertiary));
    auto* code = new QLabel(shownInviteCode(model_));
    // Whatever the backend calls a code, the box keeps its width: a long one is cut at the box's edge.
    code->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    code->setMinimumWidth(0);
    code->setTextFormat(Qt::PlainText);
    code->setObjectName(QStringLiteral("inviteCode"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(16);
    mono.setWeight(QFont::Medium);
    code->setFont(mono);
    qivForeground(*code, QivColors::Text::primary);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(code);
    // The texts take the room the controls leave: the code is shown in it, never wider.
    row->addLayout(texts, 1);
    QPointer<InviteModel> model(&model_);
    if (model_.shareText()) {
        auto* share = new InvitePageShareButton;
        share->setAccessibleName(SettingsStrings::inviteShare());
        share->setObjectName(QStringLiteral("inviteShare"));
        connect(share, &QAbstractButton::clicked, this, [this, share] {
            QMenu* menu = makeShareMenu();
            menu->popup(share->mapToGlobal(QPoint(0, share->height())));
        });
        row->addWidget(share);
        row->addSpacing(6 - row->spacing());
    }
    auto* copy = new SettingsButton(SettingsStrings::inviteCopy(), SettingsButtonStyle::tint(34, 10));
    copy->setObjectName(QStringLiteral("inviteCopyCode"));
    connect(copy, &QAbstractButton::clicked, this, [model] {
        if (model) model->copyCode();
    });
    row->addWidget(copy);
    return box;
}

QMenu* InvitePageView::makeShareMenu() {
    // No share picker here: the text is copied or mailed.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("inviteShareMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<InviteModel> model(&model_);
    menu->addAction(SettingsStrings::inviteCopyShareText(), this, [model] {
        if (model) model->copyShareText();
    });
    menu->addAction(SettingsStrings::inviteShareByMail(), this, [model] {
        if (model) model->shareByMail();
    });
    return menu;
}

QWidget* InvitePageView::makeStep(const QString& number, const QString& title, const QString& detail,
                                  bool highlighted) {
    auto* tile = new SettingsRoundedBox(
        14, highlighted ? QivColors::Background::brandTint : QivColors::Background::page, std::nullopt);
    tile->setMinimumHeight(97);
    tile->setMinimumWidth(0);
    auto* stack = new QVBoxLayout(tile);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(6);
    stack->addWidget(makeSettingsLabel(number, QivTypography::pageTitle,
                                       highlighted ? QivColors::Text::brand : QivColors::Brand::focus));
    QLabel* titleLabel = makeSettingsLabel(title, QivTypography::labelMedium,
                                           highlighted ? QivColors::Text::brand : QivColors::Text::primary);
    titleLabel->setMinimumWidth(0);
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel->setToolTip(qivPlainToolTip(title));
    stack->addWidget(titleLabel);
    QLabel* detailLabel = makeSettingsLabel(detail, QivTypography::micro,
                                            highlighted ? QivColors::Text::secondary : QivColors::Text::tertiary);
    detailLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detailLabel->setToolTip(qivPlainToolTip(detail));
    stack->addWidget(detailLabel);
    stack->addStretch(1);
    return tile;
}

QWidget* InvitePageView::makeRules() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("inviteRules"));
    QivCardSurface::attach(*card, invitePageCardRadius);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(14);
    stack->addWidget(
        makeSettingsLabel(SettingsStrings::inviteRulesTitle(), QivTypography::cardTitle, QivColors::Text::primary));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    const QString code = shownInviteCode(model_);
    row->addWidget(makeStep(QStringLiteral("01"), SettingsStrings::inviteStep1Title(),
                            SettingsStrings::inviteStep1Subtitle(), false),
                   1);
    row->addWidget(makeStep(QStringLiteral("02"), SettingsStrings::inviteStep2Title(),
                            SettingsStrings::inviteStep2Subtitle(code), false),
                   1);
    QWidget* third = makeStep(QStringLiteral("03"), SettingsStrings::inviteStep3Title(model_.rewardDays()),
                              SettingsStrings::inviteStep3Subtitle(), true);
    third->setObjectName(QStringLiteral("inviteStep3"));
    row->addWidget(third, 1);
    stack->addLayout(row);
    return card;
}

QWidget* InvitePageView::makeProgress() {
    auto* card = new SettingsRoundedBox(invitePageCardRadius, QivColors::Background::card, std::nullopt);
    card->setGradient(QivGradients::platinum().linearGradient());
    card->setObjectName(QStringLiteral("inviteProgress"));
    card->setMinimumHeight(107);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    const auto& invite = model_.invite();
    QLabel* count = makeSettingsLabel(
        invite ? SettingsStrings::invitedCount(int(invite->invitedCount), invite->countCapped) : QString(),
        QivTypography::cardTitle, QivColors::Text::onPrimary);
    count->setObjectName(QStringLiteral("invitedCount"));
    texts->addWidget(count);
    texts->addWidget(makeSettingsLabel(SettingsStrings::invitedCountSubtitle(), QivTypography::caption,
                                       QivColors::Membership::gold, nullptr, true));
    row->addLayout(texts, 1);
    row->addSpacing(12 - row->spacing() > 0 ? 12 - row->spacing() : 0);
    auto* claim = new GoldPillButton(SettingsStrings::inviteClaim());
    claim->setObjectName(QStringLiteral("inviteClaim"));
    claim->setEnabled(!model_.busy());
    QPointer<InviteModel> model(&model_);
    connect(claim, &QAbstractButton::clicked, this, [this, model] {
        refresh_.run([model]() -> QCoro::Task<void> {
            if (model) co_await model->claim();
        });
    });
    row->addWidget(claim);
    return card;
}

QWidget* InvitePageView::makeCampaigns() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("inviteCampaigns"));
    QivCardSurface::attach(*card, invitePageCardRadius);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);
    stack->addWidget(
        makeSettingsLabel(SettingsStrings::inviteCampaignsTitle(), QivTypography::cardTitle, QivColors::Text::primary));
    // However many campaigns the server sends, only the entries in sight are
    // made and measured, as the column scrolls.
    const auto campaigns = std::make_shared<const std::vector<OperationsContent>>(model_.activeCampaigns());
    const int estimate =
        int(QivTypography::bodyMedium.lineHeight + QivTypography::caption.lineHeight) + 1 + 2 * 8 + 4;
    auto* entries = new QivMeasuredRowsInSight(
        int(campaigns->size()), estimate, [campaigns](int index, QWidget* parent) -> QWidget* {
            const OperationsContent& campaign = (*campaigns)[std::size_t(index)];
            auto* entry = new QWidget;
            entry->setObjectName(QStringLiteral("inviteCampaign-") + QString::fromStdString(campaign.id));
            auto* lines = new QVBoxLayout(entry);
            lines->setContentsMargins(0, 8, 0, 8);
            lines->setSpacing(4);
            // The backend's texts: the title cut to the card, the body wrapped anywhere it must; both bounded.
            auto* title = new QivElidedLabel(
                boundedText(campaign.title, &displayText::singleLine, nameBound, QStringLiteral("…")));
            qivTextStyle(*title, QivTypography::bodyMedium);
            qivForeground(*title, QivColors::Text::primary);
            title->setObjectName(QStringLiteral("inviteCampaignTitle"));
            lines->addWidget(title);
            auto* body = new QivBreakingLabel(boundedText(campaign.body, &displayText::withoutDropped,
                                                          conversationMessageBound, QStringLiteral("…")));
            qivTextStyle(*body, QivTypography::caption);
            qivForeground(*body, QivColors::Text::secondary);
            body->setObjectName(QStringLiteral("inviteCampaignBody"));
            lines->addWidget(body);
            QWidget* divided = invitePageDivided(entry);
            divided->setParent(parent);
            return divided;
        });
    entries->setObjectName(QStringLiteral("inviteCampaignRows"));
    entries->setSpacing(stack->spacing());
    entries->setVisible(!campaigns->empty());
    stack->addWidget(entries);
    auto* bind = new QWidget;
    auto* row = new QHBoxLayout(bind);
    row->setContentsMargins(0, 8, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        makeSettingsLabel(SettingsStrings::inviteBindTitle(), QivTypography::bodyMedium, QivColors::Text::primary));
    texts->addWidget(makeSettingsLabel(SettingsStrings::inviteBindSubtitle(), QivTypography::caption,
                                       QivColors::Text::tertiary, nullptr, true));
    row->addLayout(texts, 1);
    auto* open = new SettingsButton(SettingsStrings::inviteBindTitle(), SettingsButtonStyle::tint(34, 10));
    open->setObjectName(QStringLiteral("inviteBindOpen"));
    open->setEnabled(!model_.busy());
    QPointer<InviteModel> model(&model_);
    connect(open, &QAbstractButton::clicked, this, [model] {
        if (model) model->startBind();
    });
    row->addWidget(open);
    stack->addWidget(invitePageDivided(bind));
    return card;
}

}  // namespace qiv
