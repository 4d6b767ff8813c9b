#include "BrowserFeature/Views/Pages/Downloads/StorageCard.h"

#include "BrowserFeature/Rules/BrowserDownloadRules.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Pages/Downloads/DownloadTextButton.h"
#include "BrowserFeature/Views/Sheets/BrowserSheetText.h"
#include "BrowserFeature/Views/Sheets/DownloadBadge.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivElidedLabel.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>

namespace qiv {
namespace {

constexpr int padding = 15;

// The space of the normal scope's finished downloads by kind, read from the
// centre at each paint, over an empty groove.
class KindBar : public QWidget {
public:
    KindBar(BrowserDownloadCenter& center, const BrowserPalette& palette, QWidget* parent)
        : QWidget(parent), center_(center), palette_(palette) {
        setFixedHeight(6);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF bounds(rect());
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.setClipPath(capsule);
        painter.fillRect(bounds, palette_.tabStripBackground.color());
        const std::int64_t used = center_.usedBytes(BrowserScope::Normal);
        if (used < 1) return;
        double x = 0;
        for (const auto& [kind, bytes] : center_.usedBytesByKind(BrowserScope::Normal)) {
            const double width = bounds.width() * double(bytes) / double(used);
            painter.fillRect(QRectF(x, 0, width, bounds.height()), DownloadBadge::token(kind).color());
            x += width;
        }
    }

private:
    BrowserDownloadCenter& center_;
    const BrowserPalette& palette_;
};

}  // namespace

StorageCard::StorageCard(BrowserDownloadCenter& center, const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), center_(center), palette_(palette) {
    setFixedSize(int(BrowserMetrics::downloadsSideWidth), int(BrowserMetrics::downloadsStorageCardHeight));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    column->addWidget(
        sheetLabel(BrowserStrings::downloadsStorageTitle(), QivTypography::labelMedium, palette.textPrimary, this));
    column->addSpacing(8);
    folder_ = new QivElidedLabel(QString(),
                                 {.cut = Qt::ElideMiddle,
                                  .tooltip = QivElidedLabel::Tooltip::None,
                                  .width = QivElidedLabel::Width::Leftover},
                                 this);
    folder_->setObjectName(QStringLiteral("folder"));
    qivTextStyle(*folder_, QivTypography::micro);
    qivForeground(*folder_, palette.textTertiary);
    column->addWidget(folder_);
    column->addSpacing(8);
    bar_ = new KindBar(center, palette, this);
    column->addWidget(bar_);
    column->addSpacing(8);
    summary_ = sheetLabel(QString(), QivTypography::micro, palette.textSecondary, this);
    summary_->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary_);
    column->addSpacing(8);
    change_ = new DownloadTextButton(BrowserStrings::downloadsChangeFolder(), QivTypography::labelMedium,
                                     QivColors::Brand::focus, this);
    connect(change_, &QAbstractButton::clicked, this, &StorageCard::chooseDirectory);
    column->addWidget(change_, 0, Qt::AlignLeft);
    column->addStretch(1);

    connect(&center_, &BrowserDownloadCenter::changed, this, &StorageCard::refresh);
    refresh();
}

std::optional<QUrl> StorageCard::chooseWithDialog(QWidget* parent, const QUrl& start) {
    // The static chooser takes no confirm text, so the same dialog is set up
    // here with one.
    QFileDialog dialog(parent, BrowserStrings::downloadsChooserMessage());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectoryUrl(start);
    dialog.setLabelText(QFileDialog::Accept, BrowserStrings::downloadsChooserPrompt());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
    return dialog.selectedUrls().first();
}

QString StorageCard::summary(std::int64_t used, std::optional<std::int64_t> free) {
    QString text = BrowserStrings::downloadsUsed() + QString::fromStdString(BrowserDownloadRules::byteText(used));
    if (free)
        text += QStringLiteral(" · ") + BrowserStrings::downloadsFree() +
                QString::fromStdString(BrowserDownloadRules::byteText(*free));
    return text;
}

void StorageCard::refresh() {
    folder_->setText(QString::fromStdString(center_.directoryDisplay()));
    summary_->setText(summary(center_.usedBytes(BrowserScope::Normal), center_.availableCapacity()));
    bar_->update();
}

void StorageCard::chooseDirectory() {
    const auto chosen = choose_(window(), center_.state().directory);
    if (chosen) center_.changeDirectory(*chosen, BrowserScope::Normal);
}

void StorageCard::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void StorageCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = BrowserMetrics::cardBorder / 2;
    const QRectF card = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setBrush(palette_.panelBackground.color());
    painter.setPen(QPen(palette_.divider.color(), BrowserMetrics::cardBorder));
    painter.drawRoundedRect(card, BrowserMetrics::downloadsCardRadius - inset,
                            BrowserMetrics::downloadsCardRadius - inset);
}

}  // namespace qiv
