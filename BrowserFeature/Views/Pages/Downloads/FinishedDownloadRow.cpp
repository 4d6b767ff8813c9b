#include "BrowserFeature/Views/Pages/Downloads/FinishedDownloadRow.h"

#include "BrowserFeature/Rules/BrowserDownloadRules.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Pages/Downloads/BrowserDownloadsText.h"
#include "BrowserFeature/Views/Pages/Downloads/DownloadTextButton.h"
#include "BrowserFeature/Views/Pages/Downloads/MiddleElidedLabel.h"
#include "BrowserFeature/Views/Sheets/DownloadBadge.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>

namespace qiv {

using FinishedDownloadRowKind = BrowserDownloadItem::State::Kind;

FinishedDownloadRow::FinishedDownloadRow(BrowserDownloadCenter& center, BrowserDownloadItem item, bool showsDivider,
                                         const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent),
      center_(center),
      item_(std::move(item)),
      showsDivider_(showsDivider),
      missing_(center.state().missingFileIDs.count(item_.id()) > 0),
      palette_(palette) {
    setFixedHeight(int(BrowserMetrics::downloadsDoneRowHeight));
    const QString name = QString::fromStdString(item_.fileName);
    const QString detail = QString::fromStdString(center.detail(item_));
    setAccessibleName(name + QStringLiteral("，") + detail);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    auto* badge = new DownloadBadge(name, BrowserDownloadRules::kind(item_.fileName, item_.mimeType),
                                    int(BrowserMetrics::downloadsDoneBadgeSize), this);
    if (missing_) {
        auto* faded = new QGraphicsOpacityEffect(badge);
        faded->setOpacity(0.45);
        badge->setGraphicsEffect(faded);
    }
    row->addWidget(badge, 0, Qt::AlignVCenter);
    row->addSpacing(12);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addStretch(1);
    auto* title = new MiddleElidedLabel(name, this);
    title->setObjectName(QStringLiteral("fileName"));
    qivTextStyle(*title, QivTypography::body);
    qivForeground(*title, missing_ ? palette.textTertiary : palette.textPrimary);
    column->addWidget(title);
    auto* line = new MiddleElidedLabel(detail, this);
    line->setObjectName(QStringLiteral("detail"));
    qivTextStyle(*line, QivTypography::micro);
    qivForeground(
        *line, item_.state.kind() == FinishedDownloadRowKind::Failed ? QivColors::Text::danger : palette.textTertiary);
    column->addWidget(line);
    column->addStretch(1);
    row->addLayout(column, 1);
    row->addSpacing(12);

    const Action shown = action(item_, missing_);
    if (shown == Action::None) return;
    const bool isMark = shown == Action::MissingMark;
    auto* button = new DownloadTextButton(actionTitle(shown), isMark ? QivTypography::caption : QivTypography::labelMedium,
                                          isMark ? palette.textTertiary : QivColors::Brand::focus, this);
    const std::string id = item_.id();
    connect(button, &QAbstractButton::clicked, &center, [&center, id, shown] {
        switch (shown) {
            case Action::Reveal: return center.showInFileManager(id);
            case Action::Retry: return center.retry(id);
            // The mark asks again: the centre looks at the disk once more.
            case Action::MissingMark:
            case Action::Open: return center.open(id);
            case Action::None: return;
        }
    });
    row->addWidget(button, 0, Qt::AlignVCenter);
}

FinishedDownloadRow::Action FinishedDownloadRow::action(const BrowserDownloadItem& item, bool missing) {
    switch (item.state.kind()) {
        case FinishedDownloadRowKind::Downloading:
        case FinishedDownloadRowKind::Paused: return Action::None;
        case FinishedDownloadRowKind::Completed:
            if (missing) return Action::MissingMark;
            return BrowserDownloadRules::isDangerous(item.fileName) ? Action::Reveal : Action::Open;
        case FinishedDownloadRowKind::Cancelled:
        case FinishedDownloadRowKind::Failed: return item.sourceURL || item.canResume ? Action::Retry : Action::None;
    }
    return Action::None;
}

QString FinishedDownloadRow::actionTitle(Action action) {
    switch (action) {
        case Action::None: return {};
        case Action::MissingMark: return QString::fromUtf8(BrowserDownloadsText::fileGone);
        case Action::Reveal: return QString::fromUtf8(BrowserDownloadsText::reveal);
        case Action::Open: return QString::fromUtf8(BrowserDownloadsText::open);
        case Action::Retry: return QString::fromUtf8(BrowserDownloadsText::retry);
    }
    return {};
}

std::optional<QUrl> FinishedDownloadRow::dragURL() const {
    if (item_.state.kind() != FinishedDownloadRowKind::Completed || missing_ || !item_.fileURL.isLocalFile())
        return std::nullopt;
    return item_.fileURL;
}

QSize FinishedDownloadRow::sizeHint() const {
    return {QWidget::sizeHint().width(), int(BrowserMetrics::downloadsDoneRowHeight)};
}

void FinishedDownloadRow::paintEvent(QPaintEvent*) {
    if (!showsDivider_) return;
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), BrowserMetrics::cardBorder), palette_.divider.color());
}

void FinishedDownloadRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void FinishedDownloadRow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return QWidget::mouseMoveEvent(event);
    pressedAt_.reset();
    // Anything else offers nothing to drop, so no drag starts.
    const auto url = dragURL();
    if (!url) return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({*url});
    drag->setMimeData(data);
    drag->setPixmap(grab());
    drag->exec(Qt::CopyAction);
}

void FinishedDownloadRow::mouseDoubleClickEvent(QMouseEvent* event) {
    // Through the centre, which shows a dangerous file instead of starting it
    // and checks a missing one again.
    if (event->button() == Qt::LeftButton && item_.state.kind() == FinishedDownloadRowKind::Completed)
        center_.open(item_.id());
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace qiv
