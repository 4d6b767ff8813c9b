#include "BrowserFeature/Views/Pages/BrowserErrorPage.h"

#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <cmath>

namespace qiv {

namespace {

using BrowserErrorPageKind = BrowserPageError::Kind;

// A capsule: filled brand blue, or the brand tint with brand text. No hover look.
class ErrorPageButton : public QAbstractButton {
public:
    ErrorPageButton(const QString& title, bool primary, QWidget* parent) : QAbstractButton(parent), primary_(primary) {
        setText(title);
        setAccessibleName(title);
        setFont(QivTypography::bodyMedium.font());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override {
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()) + 2 * 22)), 36};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) painter.setOpacity(0.45);
        painter.setPen(Qt::NoPen);
        painter.setBrush(primary_ ? QivColors::Brand::primary.color() : QivColors::Background::brandTint.color());
        const QRectF bounds(rect());
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        qivTextStyle(painter, QivTypography::bodyMedium);
        qivForeground(painter, primary_ ? QivColors::Text::onPrimary : QivColors::Text::brand);
        painter.drawText(bounds, Qt::AlignCenter, text());
    }

private:
    bool primary_;
};

}  // namespace

BrowserErrorPage::Commands BrowserErrorPage::Commands::of(BrowserSession& session) {
    Commands commands;
    commands.reload = [&session] { session.reload(); };
    commands.canGoBack = [&session] { return session.activeRuntime().canGoBack; };
    commands.goBack = [&session] { session.goBack(); };
    commands.reopenWithoutResubmitting = [&session] { session.reopenWithoutResubmitting(); };
    commands.requestResubmitAfterRestore = [&session] { session.requestResubmitAfterRestore(); };
    return commands;
}

QString BrowserErrorPage::symbol(const BrowserPageError& error) {
    switch (error.kind()) {
        case BrowserErrorPageKind::LoadFailed: return QStringLiteral("wifi.exclamationmark");
        case BrowserErrorPageKind::Certificate: return QStringLiteral("lock.trianglebadge.exclamationmark");
        case BrowserErrorPageKind::Crashed: return QStringLiteral("exclamationmark.triangle");
        case BrowserErrorPageKind::FormNotResubmitted: return QStringLiteral("doc.text");
    }
    return {};
}

QString BrowserErrorPage::title(const BrowserPageError& error) {
    switch (error.kind()) {
        case BrowserErrorPageKind::LoadFailed: return BrowserStrings::errorLoadFailedTitle();
        case BrowserErrorPageKind::Certificate: return BrowserStrings::errorCertificateTitle();
        case BrowserErrorPageKind::Crashed: return BrowserStrings::errorCrashedTitle();
        case BrowserErrorPageKind::FormNotResubmitted: return BrowserStrings::errorFormNotResubmittedTitle();
    }
    return {};
}

QString BrowserErrorPage::message(const BrowserPageError& error) {
    switch (error.kind()) {
        case BrowserErrorPageKind::LoadFailed: return QString::fromStdString(error.reason());
        case BrowserErrorPageKind::Certificate: return BrowserStrings::errorCertificateMessage();
        case BrowserErrorPageKind::Crashed: return BrowserStrings::errorCrashedMessage();
        case BrowserErrorPageKind::FormNotResubmitted: return BrowserStrings::errorFormNotResubmittedMessage();
    }
    return {};
}

std::vector<BrowserErrorPage::Button> BrowserErrorPage::buttons(const BrowserPageError& error) {
    switch (error.kind()) {
        case BrowserErrorPageKind::LoadFailed:
            if (!error.canRetry()) return {};
            return {{BrowserStrings::errorRetry(), true}};
        case BrowserErrorPageKind::Certificate: return {{BrowserStrings::errorGoBack(), true}};
        case BrowserErrorPageKind::Crashed: return {{BrowserStrings::errorReload(), true}};
        case BrowserErrorPageKind::FormNotResubmitted:
            return {{BrowserStrings::errorReopenByAddress(), false}, {BrowserStrings::errorResubmitForm(), true}};
    }
    return {};
}

BrowserErrorPage::BrowserErrorPage(BrowserPageError error, Commands commands, const BrowserPalette& palette,
                                   QWidget* parent)
    : QWidget(parent), error_(std::move(error)), commands_(std::move(commands)) {
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette.contentBackground.color());
    setPalette(colours);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(12);
    column->addStretch();
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("errorIcon"));
    icon->setPixmap(QivSymbol::pixmap(symbol(error_), palette.iconTertiary, QSize(36, 36), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* heading = new QLabel(title(error_), this);
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    qivTextStyle(*heading, QivTypography::cardTitle);
    qivForeground(*heading, palette.textPrimary);
    column->addWidget(heading);
    auto* text = new QLabel(message(error_), this);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    qivTextStyle(*text, QivTypography::body);
    qivForeground(*text, palette.textSecondary);
    column->addWidget(text);
    column->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch();
    for (const auto& button : buttons(error_)) {
        auto* widget = new ErrorPageButton(button.title, button.primary, this);
        row->addWidget(widget);
        buttons_.push_back(widget);
    }
    row->addStretch();
    column->addLayout(row);
    column->addStretch();

    const auto bind = [this](std::size_t index, std::function<void()> action) {
        // A failure no retry can help shows no button.
        if (index >= buttons_.size()) return;
        connect(buttons_[index], &QAbstractButton::clicked, this, [action = std::move(action)] {
            if (action) action();
        });
    };
    switch (error_.kind()) {
        case BrowserErrorPageKind::LoadFailed:
        case BrowserErrorPageKind::Crashed: bind(0, commands_.reload); break;
        case BrowserErrorPageKind::Certificate: bind(0, commands_.goBack); break;
        case BrowserErrorPageKind::FormNotResubmitted:
            bind(0, commands_.reopenWithoutResubmitting);
            bind(1, commands_.requestResubmitAfterRestore);
            break;
    }
    refresh();
}

std::vector<QAbstractButton*> BrowserErrorPage::buttonWidgets() const {
    return buttons_;
}

void BrowserErrorPage::refresh() {
    if (error_.kind() != BrowserErrorPageKind::Certificate) return;
    // Disabled, not hidden, without history to go back to.
    buttons_[0]->setEnabled(commands_.canGoBack && commands_.canGoBack());
}

void BrowserErrorPage::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

}  // namespace qiv
