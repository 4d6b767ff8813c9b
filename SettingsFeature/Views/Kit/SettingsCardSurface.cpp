#include "SettingsFeature/Views/Kit/SettingsCardSurface.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QWidget>

#include <utility>

namespace qiv {

namespace {

QPainterPath settingsCardShape(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Fills the card before the view paints (when asked) and casts its shadow on the parent.
class SettingsCardPainter final : public QObject {
public:
    SettingsCardPainter(QWidget& view, double radius, QivShadowStyle shadow, bool fills)
        : QObject(&view), view_(view), radius_(radius), shadow_(std::move(shadow)), fills_(fills) {
        view_.installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &view_) {
            if (event->type() == QEvent::Paint && fills_) {
                QPainter painter(&view_);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.fillPath(settingsCardShape(QRectF(view_.rect()), radius_),
                                 QivColors::Background::card.color());
            } else if (event->type() == QEvent::ParentChange) {
                follow();
            } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                       event->type() == QEvent::Show || event->type() == QEvent::Hide) {
                if (parent_) parent_->update();
            }
            return false;
        }
        if (watched == parent_ && event->type() == QEvent::Paint && view_.isVisible()) {
            QPainter painter(parent_);
            painter.setRenderHint(QPainter::Antialiasing);
            QivShadowPainter::paint(painter, settingsCardShape(QRectF(view_.geometry()), radius_), shadow_);
        }
        return false;
    }

private:
    void follow() {
        if (parent_) parent_->removeEventFilter(this);
        parent_ = view_.parentWidget();
        if (parent_) parent_->installEventFilter(this);
    }

    QWidget& view_;
    double radius_;
    QivShadowStyle shadow_;
    bool fills_;
    QPointer<QWidget> parent_;
};

}  // namespace

void settingsCard(QWidget& view, double radius) {
    new SettingsCardPainter(view, radius, QivShadows::card(), true);
}

void settingsCardShadow(QWidget& view, double radius, const QivShadowStyle& shadow) {
    new SettingsCardPainter(view, radius, shadow, false);
}

}  // namespace qiv
