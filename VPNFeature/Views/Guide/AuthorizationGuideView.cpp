#include "VPNFeature/Views/Guide/AuthorizationGuideView.h"
#include "VPNFeature/Presentation/VPNHomePresentation.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "DesignKit/Views/QivButton.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideTexts.h"
#include "VPNFeature/Views/Kit/DialogKeys.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

using Texts = AuthorizationGuideTexts;

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// One step: a 24-pixel badge and the title over the detail.
class StepRow final : public QWidget {
public:
    StepRow(const AuthorizationGuideStep& step, QWidget* parent) : QWidget(parent), step_(step) {
        using State = AuthorizationGuideStep::State;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* badgeSpace = new QWidget(this);
        badgeSpace->setFixedSize(24, 24);
        badgeSpace->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(badgeSpace, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            makeVPNLabel(step.title, QivTypography::labelMedium,
                         step.state == State::Pending ? QivColors::Text::tertiary : QivColors::Text::primary, this));
        texts->addWidget(makeVPNLabel(step.detail, QivTypography::micro,
                                      step.state == State::Failed ? QivColors::Text::danger : QivColors::Text::tertiary,
                                      this, Qt::AlignLeft | Qt::AlignTop, true));
        row->addLayout(texts, 1);
        setAccessibleName(step.title + QLatin1Char(' ') + step.detail);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        using State = AuthorizationGuideStep::State;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF badge(0, 0, 24, 24);
        const QivColorToken circle = step_.state == State::Pending   ? QivColors::Border::default_
                                     : step_.state == State::Current ? QivColors::Brand::primary
                                     : step_.state == State::Done    ? QivColors::Status::success
                                                                     : QivColors::Status::danger;
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle.color());
        painter.drawEllipse(badge);
        if (step_.state == State::Done) {
            const QPixmap mark =
                QivSymbol::pixmap(u"checkmark", QivColors::Icon::onPrimary, QSize(11, 11), devicePixelRatioF());
            painter.drawPixmap(QPointF(6.5, 6.5), mark);
            return;
        }
        qivTextStyle(painter, QivTypography::microMedium);
        qivForeground(painter, step_.state == State::Pending ? QivColors::Text::tertiary : QivColors::Text::onPrimary);
        painter.drawText(badge, Qt::AlignCenter, QString::number(step_.index));
    }

private:
    AuthorizationGuideStep step_;
};

}  // namespace

AuthorizationGuideView::AuthorizationGuideView(VPNConnectionModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("vpn.authorizationGuideView"));
    setFixedHeight(panelHeight);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* steps = new QWidget(this);
    steps->setFixedWidth(stepsWidth);
    stepsLayout_ = new QVBoxLayout(steps);
    stepsLayout_->setContentsMargins(22, 22, 22, 22);
    stepsLayout_->setSpacing(14);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new QivBrandLogo(32, steps));
    header->addWidget(
        makeVPNLabel(text(Texts::inWindowHeader), QivTypography::cardTitle, QivColors::Text::primary, steps));
    header->addStretch(1);
    stepsLayout_->addLayout(header);
    stepsLayout_->addStretch(1);
    root->addWidget(steps);

    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    title_ =
        makeVPNLabel({}, QivTypography::pageTitle, QivColors::Text::primary, page, Qt::AlignLeft | Qt::AlignTop, true);
    message_ =
        makeVPNLabel({}, QivTypography::caption, QivColors::Text::secondary, page, Qt::AlignLeft | Qt::AlignTop, true);
    hint_ =
        makeVPNLabel({}, QivTypography::caption, QivColors::Text::tertiary, page, Qt::AlignLeft | Qt::AlignTop, true);
    hint_->setObjectName(QStringLiteral("vpn.guide.hint"));
    column->addWidget(title_);
    column->addWidget(message_);
    column->addWidget(hint_);
    column->addStretch(1);
    buttons_ = new QWidget(page);
    auto* buttons = new QVBoxLayout(buttons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    column->addWidget(buttons_);
    root->addWidget(page, 1);

    bindDialogKeys(
        this,
        [this] {
            if (default_ && default_->isEnabled()) default_->click();
        },
        [this] {
            if (cancel_ && cancel_->isEnabled()) cancel_->click();
        });

    follow();
    connect(&model_, &VPNConnectionModel::changed, this, &AuthorizationGuideView::follow);
}

QString AuthorizationGuideView::titleText() const {
    return title_->text();
}

QString AuthorizationGuideView::messageText() const {
    return message_->text();
}

QString AuthorizationGuideView::hintText() const {
    return hint_->text();
}

std::vector<QWidget*> AuthorizationGuideView::stepRows() const {
    std::vector<QWidget*> rows;
    for (const auto& row : stepRows_)
        if (row) rows.push_back(row);
    return rows;
}

QStringList AuthorizationGuideView::buttonTexts() const {
    QStringList texts;
    for (auto* button : buttons_->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        texts << button->text();
    return texts;
}

void AuthorizationGuideView::follow() {
    const auto steps = VPNHomePresentation::authorizationGuideSteps(model_.state(), model_.isRunningFromInstallLayout(),
                                                                    model_.trayShown());
    if (steps != steps_) rebuildSteps(steps);
    const AuthorizationGuidePage page =
        VPNHomePresentation::authorizationGuidePage(model_.state(), model_.isRunningFromInstallLayout());
    if (page != page_) rebuildButtons(page);
    title_->setText(VPNHomePresentation::authorizationGuideTitle(page));
    message_->setText(VPNHomePresentation::authorizationGuideMessage(page));
    hint_->setText(VPNHomePresentation::authorizationGuideHint(page));
    const bool brand = model_.isAuthorizationInProgress();
    if (brand != hintIsBrand_) {
        hintIsBrand_ = brand;
        qivForeground(*hint_, brand ? QivColors::Text::brand : QivColors::Text::tertiary);
    }
}

void AuthorizationGuideView::rebuildSteps(const std::vector<AuthorizationGuideStep>& steps) {
    steps_ = steps;
    for (auto& row : stepRows_) delete row.data();
    stepRows_.clear();
    int at = 1;  // after the header
    for (const auto& step : steps) {
        auto* row = new StepRow(step, stepsLayout_->parentWidget());
        stepsLayout_->insertWidget(at++, row);
        stepRows_.emplace_back(row);
    }
}

void AuthorizationGuideView::rebuildButtons(AuthorizationGuidePage page) {
    using Kind = AuthorizationGuidePage::Kind;
    page_ = page;
    delete default_.data();
    delete cancel_.data();
    auto* layout = static_cast<QVBoxLayout*>(buttons_->layout());
    const bool asks = page.kind() != Kind::MoveToApplications && !page.waiting();
    if (asks) {
        auto* authorize = new QivButton(text(Texts::authorize), QivButtonStyle::primary(44), buttons_);
        authorize->setObjectName(QStringLiteral("vpn.authorize"));
        connect(authorize, &QAbstractButton::clicked, this, [this] { model_.answerPrompt(true); });
        layout->addWidget(authorize);
        default_ = authorize;
    }
    // No settings page to open while waiting: the administrator's dialog is
    // the system's, so cancelling is the one thing left to do here.
    auto* cancel = new QivButton(text(page.waiting() ? Texts::cancel : Texts::notNow),
                                 QivButtonStyle::link(QivColors::Text::tertiary), buttons_);
    cancel->setSizePolicy(QSizePolicy::Expanding, cancel->sizePolicy().verticalPolicy());
    if (page.waiting()) {
        cancel->setObjectName(QStringLiteral("vpn.cancelAuthorization"));
        connect(cancel, &QAbstractButton::clicked, this, [this] { model_.cancelAuthorization(); });
    } else {
        connect(cancel, &QAbstractButton::clicked, this, [this] { model_.answerPrompt(false); });
    }
    layout->addWidget(cancel);
    cancel_ = cancel;
}

void AuthorizationGuideView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void AuthorizationGuideView::paintEvent(QPaintEvent*) {
    // The dialog's card has rounded corners; the steps column keeps to them.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), VPNMetrics::modalRadius, VPNMetrics::modalRadius);
    QPainterPath column;
    column.addRect(QRectF(0, 0, stepsWidth, height()));
    painter.fillPath(card.intersected(column), QivColors::Background::page.color());
}

}  // namespace qiv
