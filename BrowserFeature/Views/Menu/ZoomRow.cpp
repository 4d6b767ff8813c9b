#include "BrowserFeature/Views/Menu/ZoomRow.h"

#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserMenuModel.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Menu/BrowserMenuPainting.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DomainKit/Browser/BrowserPageZoom.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>

#include <functional>

namespace qiv {

namespace {

namespace P = BrowserMenuPainting;
using M = BrowserMetrics;

constexpr double labelLeading = 12;
constexpr double fullScreenLeading = 8;
constexpr double fullScreenTrailing = 4;
constexpr double levelWidth = 44;
constexpr double controlRadius = 8;
constexpr QivTextStyle stepStyle{16, QivFontWeight::Medium, 20, 0};
constexpr double fullScreenSymbolSize = 12;

}  // namespace

// "−" or "+": the symbol text, dimmed with the button when it cannot step.
class ZoomRow::Step final : public QAbstractButton {
public:
    Step(const QString& symbol, const QString& help, const BrowserPalette& palette, std::function<void()> action,
         QWidget* parent)
        : QAbstractButton(parent), palette_(palette) {
        setText(symbol);
        setToolTip(help);
        setAccessibleName(help);
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, std::move(action));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        P::drawText(painter, QRectF(rect()), text(), stepStyle,
                    isEnabled() ? palette_.textSecondary : palette_.iconDisabled, Qt::AlignHCenter);
    }

private:
    const BrowserPalette& palette_;
};

// The level: its whole frame resets the zoom, on a web page only.
class ZoomRow::Level final : public QAbstractButton {
public:
    Level(ZoomRow& row, QWidget* parent) : QAbstractButton(parent), row_(row) {
        setToolTip(BrowserStrings::menuActualSizeHelp());
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (row_.context_.hasWebPage) row_.document_.resetZoom();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        P::drawText(painter, QRectF(rect()), row_.levelText(), QivTypography::labelMedium, row_.levelColour(),
                    Qt::AlignHCenter);
    }

private:
    ZoomRow& row_;
};

class ZoomRow::FullScreen final : public QAbstractButton {
public:
    FullScreen(const BrowserPalette& palette, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent), palette_(palette) {
        setToolTip(BrowserStrings::menuFullScreenHelp());
        setAccessibleName(BrowserStrings::menuFullScreenName());
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, std::move(action));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF frame(rect());
        P::fillRounded(painter, frame, controlRadius, palette_.subtleBackground);
        const QSizeF size(fullScreenSymbolSize, fullScreenSymbolSize);
        const QPixmap symbol = QivSymbol::pixmap(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                                 isEnabled() ? palette_.textSecondary : palette_.iconDisabled,
                                                 size.toSize(), devicePixelRatioF());
        painter.drawPixmap(frame.center() - QPointF(size.width() / 2, size.height() / 2), symbol);
    }

private:
    const BrowserPalette& palette_;
};

ZoomRow::ZoomRow(BrowserDocumentCommands& document, const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent),
      document_(document),
      palette_(palette),
      zoomOut_(new Step(
          BrowserStrings::menuZoomOutSymbol(), BrowserStrings::menuZoomOutHelp(), palette,
          [this] { document_.zoomOut(); }, this)),
      level_(new Level(*this, this)),
      zoomIn_(new Step(
          BrowserStrings::menuZoomInSymbol(), BrowserStrings::menuZoomInHelp(), palette, [this] { document_.zoomIn(); },
          this)),
      fullScreen_(new FullScreen(
          palette, [this] { document_.toggleFullScreen(); }, this)) {
    refresh();
}

QSize ZoomRow::sizeHint() const {
    return QSize(int(M::menuWidth - 2 * M::menuInset), int(M::menuZoomRowHeight));
}

void ZoomRow::setContext(const BrowserMenuContext& context) {
    if (context == context_) return;
    context_ = context;
    refresh();
}

QString ZoomRow::levelText() const {
    return QString::fromStdString(BrowserPageZoom::percentText(context_.zoom).value_or(std::string()));
}

QivColorToken ZoomRow::levelColour() const {
    return context_.hasWebPage ? palette_.textPrimary : palette_.textTertiary;
}

QRectF ZoomRow::fullScreenFrame(double width) {
    const double side = M::menuFullScreenSize;
    return {width - fullScreenTrailing - side, (M::menuZoomRowHeight - side) / 2, side, side};
}

QRectF ZoomRow::controlFrame(double width) {
    const QSizeF size = M::menuZoomControlSize;
    const double right = fullScreenFrame(width).left() - fullScreenLeading;
    return {right - size.width(), (M::menuZoomRowHeight - size.height()) / 2, size.width(), size.height()};
}

void ZoomRow::refresh() {
    zoomOut_->setEnabled(BrowserMenuModel::canZoomOut(context_));
    zoomIn_->setEnabled(BrowserMenuModel::canZoomIn(context_));
    fullScreen_->setEnabled(context_.canToggleFullScreen);
    level_->setAccessibleName(levelText());
    update();
    for (auto* child : {static_cast<QWidget*>(zoomOut_), static_cast<QWidget*>(level_), static_cast<QWidget*>(zoomIn_),
                        static_cast<QWidget*>(fullScreen_)})
        child->update();
}

void ZoomRow::resizeEvent(QResizeEvent* event) {
    const QRectF control = controlFrame(width());
    const double step = M::menuZoomStepWidth;
    zoomOut_->setGeometry(QRectF(control.left(), control.top(), step, control.height()).toAlignedRect());
    level_->setGeometry(QRectF(control.left() + step, control.top(), levelWidth, control.height()).toAlignedRect());
    zoomIn_->setGeometry(
        QRectF(control.left() + step + levelWidth, control.top(), step, control.height()).toAlignedRect());
    fullScreen_->setGeometry(fullScreenFrame(width()).toAlignedRect());
    QWidget::resizeEvent(event);
}

void ZoomRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF control = controlFrame(width());
    P::drawText(painter, QRectF(labelLeading, 0, control.left() - labelLeading, height()),
                BrowserStrings::menuZoomLabel(), QivTypography::body, palette_.textPrimary);
    P::fillRounded(painter, control, controlRadius, palette_.subtleBackground);
}

}  // namespace qiv
