#include "DesignKit/Views/QivFade.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QWidget>

#include <utility>

namespace qiv {

namespace {

// A picture of a layer that has gone, drawn at a falling opacity.
class QivFadingStill final : public QWidget {
public:
    QivFadingStill(QPixmap still, QWidget& parent) : QWidget(&parent), still_(std::move(still)) {
        setObjectName(QStringLiteral("qivFadingStill"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawPixmap(0, 0, still_);
    }

private:
    QPixmap still_;
    double opacity_ = 1;
};

}  // namespace

QPropertyAnimation* QivFade::in(QWidget& widget, int duration) {
    auto* effect = new QGraphicsOpacityEffect(&widget);
    effect->setOpacity(0);
    widget.setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", &widget);
    animation->setDuration(duration);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QWidget* faded = &widget;
    QObject::connect(animation, &QPropertyAnimation::finished, faded, [faded] { faded->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

QVariantAnimation* QivFade::outStill(QWidget& leaving, QWidget& stays, int duration) {
    if (!leaving.isVisible() || leaving.size().isEmpty()) return nullptr;
    // Drawn as it looks now, half-faded in or not.
    auto* still = new QivFadingStill(leaving.grab(), stays);
    still->setGeometry(QRect(leaving.mapTo(&stays, QPoint(0, 0)), leaving.size()));
    still->show();
    still->raise();
    auto* animation = new QVariantAnimation(still);
    animation->setDuration(duration);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, still,
                     [still](const QVariant& value) { still->setOpacity(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, still, [still] {
        still->hide();
        still->deleteLater();
    });
    animation->start();
    return animation;
}

}  // namespace qiv
