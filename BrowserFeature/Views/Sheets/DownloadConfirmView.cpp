#include "BrowserFeature/Views/Sheets/DownloadConfirmView.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Sheets/BrowserSheetText.h"
#include "BrowserFeature/Views/Sheets/DownloadBadge.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {
namespace {

constexpr int cardContentWidth = 420 - 2 * 24;
constexpr int badgeSide = 40;

QString elided(const QString& text, const QivTextStyle& style, double width) {
    return QFontMetricsF(style.font()).elidedText(text, Qt::ElideMiddle, width);
}

// The tinted box behind the dangerous-type warning.
class WarningBox : public QWidget {
public:
    WarningBox(QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, fill_);
    }

private:
    QColor fill_;
};

}  // namespace

DownloadConfirmView::DownloadConfirmView(const BrowserDownloadConfirmation& confirmation, std::function<void()> confirm,
                                         std::function<void()> cancel, const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(BrowserStrings::downloadConfirmTitle());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(16);
    root->addWidget(
        sheetLabel(BrowserStrings::downloadConfirmTitle(), QivTypography::pageTitle, palette.textPrimary, this));

    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(12);
    const QString fileName = QString::fromStdString(confirmation.fileName);
    fileRow->addWidget(new DownloadBadge(fileName, confirmation.kind(), badgeSide, this), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    const double textWidth = cardContentWidth - badgeSide - 12;
    // Two lines at most, cut in the middle so the extension stays in sight.
    auto* name = sheetLabel(
        elided(QString::fromStdString(confirmation.displayFileName()), QivTypography::bodyMedium, 2 * textWidth - 16),
        QivTypography::bodyMedium, palette.textPrimary, this);
    name->setObjectName(QStringLiteral("fileName"));
    name->setWordWrap(true);
    lines->addWidget(name);
    auto* detail =
        sheetLabel(elided(QString::fromStdString(confirmation.displayDetail()), QivTypography::caption, textWidth),
                   QivTypography::caption, palette.textTertiary, this);
    detail->setObjectName(QStringLiteral("detail"));
    lines->addWidget(detail);
    if (const auto source = confirmation.sourceLine()) {
        auto* line = sheetLabel(elided(QString::fromStdString(*source), QivTypography::caption, textWidth),
                                QivTypography::caption, palette.textTertiary, this);
        line->setObjectName(QStringLiteral("source"));
        lines->addWidget(line);
    }
    fileRow->addLayout(lines, 1);
    root->addLayout(fileRow);

    if (confirmation.usesFallbackDirectory) {
        auto* note =
            sheetLabel(BrowserStrings::downloadConfirmFallback(), QivTypography::caption, palette.textSecondary, this);
        note->setWordWrap(true);
        root->addWidget(note);
    }
    if (confirmation.isDangerous) {
        QColor fill = palette.isDark ? QivColors::Status::warning.color() : QivColors::Background::warningTint.color();
        if (palette.isDark) fill.setAlphaF(0.12);
        auto* box = new WarningBox(fill, this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(8);
        auto* mark = sheetLabel(QStringLiteral("⚠"), QivTypography::caption, QivColors::Icon::warning, box);
        QFont markFont = mark->font();
        markFont.setPixelSize(12);
        markFont.setWeight(QFont::Medium);
        mark->setFont(markFont);
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* text = sheetLabel(BrowserStrings::downloadConfirmExecutableWarning(), QivTypography::caption,
                                palette.isDark ? palette.textSecondary : QivColors::Text::warningStrong, box);
        text->setObjectName(QStringLiteral("danger"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        root->addWidget(box);
    }
    if (confirmation.insufficientSpace) {
        auto* line =
            sheetLabel(BrowserStrings::downloadConfirmNoSpace(), QivTypography::caption, QivColors::Text::danger, this);
        line->setObjectName(QStringLiteral("noSpace"));
        root->addWidget(line);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    cancel_ = BrowserDialogButton::cancel(std::move(cancel), palette, this);
    buttons->addWidget(cancel_);
    confirm_ = new BrowserDialogButton(BrowserStrings::downloadConfirmAction(), BrowserDialogButton::Role::Primary,
                                       !confirmation.insufficientSpace, std::move(confirm), palette, this);
    confirm_->setKey(BrowserDialogButton::Key::Default);
    buttons->addWidget(confirm_);
    root->addLayout(buttons);
}

}  // namespace qiv
