#include "AccountFeature/Views/Pages/DeletionBannerView.h"

#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountSpinner.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

namespace qiv {

DeletionBannerView::DeletionBannerView(AccountClosureModel::DeletionBanner banner, std::function<void()> retry,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("deletion-banner"));
    setFixedHeight(bannerHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    const bool confirming = banner == AccountClosureModel::DeletionBanner::Confirming;
    if (confirming) {
        auto* spinner = new AccountSpinner(AccountSpinner::Size::Small, QivColors::Text::warningStrong, this);
        spinner->setObjectName(QStringLiteral("deletion-banner-progress"));
        row->addWidget(spinner);
    }
    auto* message =
        makeAccountLabel(confirming ? AccountStrings::deletionConfirming() : AccountStrings::deletionUnconfirmed(),
                         QivTypography::caption, QivColors::Text::warningStrong, this);
    message->setObjectName(QStringLiteral("deletion-banner-message"));
    row->addWidget(message);
    row->addStretch(1);
    row->addSpacing(8);
    if (!confirming) {
        auto* button =
            new AccountButton(AccountStrings::deletionRetryConfirm(),
                              AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium), this);
        button->setObjectName(QStringLiteral("deletion-banner-retry"));
        connect(button, &QAbstractButton::clicked, this, [retry = std::move(retry)] { retry(); });
        row->addWidget(button);
    }
}

void DeletionBannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, QivColors::Background::warningTint.color());
}

}  // namespace qiv
