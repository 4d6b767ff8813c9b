#include "SettingsFeature/Views/About/AboutViewParts.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

namespace qiv {

namespace {
constexpr int aboutBackChevron = 14;
constexpr int aboutBackGap = 4;
constexpr int aboutMonospacedSize = 11;
}  // namespace

AboutSurface::AboutSurface(QivColorToken colour, double radius, QWidget* parent)
    : QWidget(parent), colour_(colour), radius_(radius) {}

void AboutSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(path, colour_.color());
}

AboutRowButton::AboutRowButton(int height, bool divider, QWidget* parent)
    : QAbstractButton(parent), height_(height), divider_(divider) {
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AboutRowButton::sizeHint() const { return {QAbstractButton::sizeHint().width(), height_}; }

void AboutRowButton::paintEvent(QPaintEvent*) {
    if (!divider_) return;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), QivColors::Border::divider.color());
}

AboutBackLink::AboutBackLink(QWidget* parent) : QAbstractButton(parent) {
    setText(SettingsStrings::back());
    setAccessibleName(SettingsStrings::back());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AboutBackLink::sizeHint() const {
    const QFontMetrics metrics(QivTypography::bodyMedium.font());
    return {aboutBackChevron + aboutBackGap + metrics.horizontalAdvance(text()),
            std::max(aboutBackChevron, metrics.height())};
}

void AboutBackLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isDown()) painter.setOpacity(0.6);
    const QSize chevron(aboutBackChevron, aboutBackChevron);
    painter.drawPixmap(QPoint(0, (height() - aboutBackChevron) / 2),
                       QivSymbol::pixmap(u"chevron.left", QivColors::Text::brand, chevron, devicePixelRatioF()));
    qivTextStyle(painter, QivTypography::bodyMedium);
    qivForeground(painter, QivColors::Text::brand);
    painter.drawText(rect().adjusted(aboutBackChevron + aboutBackGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

QLabel* makeAboutSelectableLabel(const QString& text, QWidget* parent, bool monospaced) {
    QLabel* label = makeSettingsLabel(text, QivTypography::body, QivColors::Text::secondary, parent, true);
    if (monospaced) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(aboutMonospacedSize);
        label->setFont(font);
    }
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
    return label;
}

QScrollArea* makeAboutScrollArea(QWidget* content, bool indicators, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(indicators ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(content);
    // The area takes its page's colour, not the window's: setWidget() turned the filling on.
    content->setAutoFillBackground(false);
    return scroll;
}

}  // namespace qiv
