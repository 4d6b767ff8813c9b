#include "BrowserFeature/Views/Pages/Downloads/ActiveDownloadCard.h"

#include "BrowserFeature/Rules/BrowserDownloadRules.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Pages/Downloads/BrowserDownloadsText.h"
#include "BrowserFeature/Views/Pages/Downloads/DownloadTextButton.h"
#include "BrowserFeature/Views/Pages/Downloads/MiddleElidedLabel.h"
#include "BrowserFeature/Views/Pages/Downloads/ProgressTrack.h"
#include "BrowserFeature/Views/Sheets/BrowserSheetText.h"
#include "BrowserFeature/Views/Sheets/DownloadBadge.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qiv {

using ActiveDownloadCardKind = BrowserDownloadItem::State::Kind;

ActiveDownloadCard::ActiveDownloadCard(BrowserDownloadCenter& center, BrowserDownloadItem item,
                                       const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), palette_(palette) {
    setFixedHeight(int(BrowserMetrics::downloadsActiveCardHeight));
    const bool paused = item_.state.kind() == ActiveDownloadCardKind::Paused;
    const QString name = QString::fromStdString(item_.fileName);
    const QString detail = QString::fromStdString(center.detail(item_));
    setAccessibleName(name + QStringLiteral("，") + detail);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(0);
    row->addWidget(new DownloadBadge(name, BrowserDownloadRules::kind(item_.fileName, item_.mimeType),
                                     int(BrowserMetrics::downloadsActiveBadgeSize), this),
                   0, Qt::AlignVCenter);
    row->addSpacing(12);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* title = new MiddleElidedLabel(name, this);
    title->setObjectName(QStringLiteral("fileName"));
    qivTextStyle(*title, QivTypography::bodyMedium);
    qivForeground(*title, palette.textPrimary);
    header->addWidget(title, 1);
    if (const auto mark = statusMark(item_)) {
        auto* label = sheetLabel(*mark, QivTypography::labelMedium,
                                 paused ? QivColors::Status::warning : QivColors::Text::brand, this);
        label->setObjectName(QStringLiteral("status"));
        header->addWidget(label);
    }
    column->addLayout(header);
    column->addSpacing(6);
    // Paused shows where it stopped, also of an unknown size.
    track_ = new ProgressTrack(fraction(item_), paused, indeterminate(item_) && !paused, palette, this);
    column->addWidget(track_);
    column->addSpacing(6);
    auto* line = new MiddleElidedLabel(detail, this);
    line->setObjectName(QStringLiteral("detail"));
    qivTextStyle(*line, QivTypography::micro);
    qivForeground(*line, palette.textTertiary);
    column->addWidget(line);
    row->addLayout(column, 1);

    row->addSpacing(12);
    const std::string id = item_.id();
    auto* first = new DownloadTextButton(
        QString::fromUtf8(paused ? BrowserDownloadsText::resume : BrowserDownloadsText::pause), QivTypography::labelMedium,
        QivColors::Brand::focus, this);
    connect(first, &QAbstractButton::clicked, &center, [&center, id, paused] {
        if (paused)
            center.resume(id);
        else
            center.pause(id);
    });
    row->addWidget(first, 0, Qt::AlignVCenter);
    row->addSpacing(14);
    auto* cancel = new DownloadTextButton(QString::fromUtf8(BrowserDownloadsText::cancel), QivTypography::labelMedium,
                                          QivColors::Brand::focus, this);
    connect(cancel, &QAbstractButton::clicked, &center, [&center, id] { center.cancel(id); });
    row->addWidget(cancel, 0, Qt::AlignVCenter);
}

double ActiveDownloadCard::fraction(const BrowserDownloadItem& item) {
    if (item.totalBytes < 1) return 0;
    const double share = double(item.receivedBytes) / double(item.totalBytes);
    return std::isnan(share) ? 0 : std::clamp(share, 0.0, 1.0);
}

bool ActiveDownloadCard::indeterminate(const BrowserDownloadItem& item) {
    return item.totalBytes < 1;
}

std::optional<QString> ActiveDownloadCard::statusMark(const BrowserDownloadItem& item) {
    if (item.state.kind() == ActiveDownloadCardKind::Paused) return QString::fromUtf8(BrowserDownloadsText::paused);
    if (indeterminate(item)) return std::nullopt;
    // Rounded down in whole numbers, so a download one byte short never reads
    // 100 and 29 of 100 never reads 28 through a binary fraction.
    const auto received = std::clamp<std::int64_t>(item.receivedBytes, 0, item.totalBytes);
    const std::int64_t percent = received <= std::numeric_limits<std::int64_t>::max() / 100
                                     ? received * 100 / item.totalBytes
                                     : received / (item.totalBytes / 100);
    return QStringLiteral("%1%").arg(percent);
}

QSize ActiveDownloadCard::sizeHint() const {
    return {QWidget::sizeHint().width(), int(BrowserMetrics::downloadsActiveCardHeight)};
}

void ActiveDownloadCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette_.panelBackground.color());
    painter.drawRoundedRect(QRectF(rect()), BrowserMetrics::downloadsCardRadius, BrowserMetrics::downloadsCardRadius);
}

}  // namespace qiv
