#include "DesignKit/Views/QivCardSurface.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivShadows.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QWidget>

#include <utility>

namespace qiv {

namespace qiv_card_surface {

constexpr const char* hostProperty = "qivCardShadowHost";

QPainterPath shape(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QWidget* hostOf(const QWidget& view) {
    for (QWidget* up = view.parentWidget(); up; up = up->parentWidget()) {
        if (up->property(hostProperty).toBool()) return up;
    }
    return nullptr;
}

// Lives on a card: fills it before it paints (when asked) and casts its
// shadow on its host, or on its parent where it has none.
class Caster final : public QObject {
public:
    Caster(QWidget& view, double radius, QivShadowStyle shadow, bool fills)
        : QObject(&view), view_(view), radius_(radius), shadow_(std::move(shadow)), fills_(fills) {
        view_.installEventFilter(this);
        follow();
    }

    // The shadow at the card's place in `target`.
    void paintShadow(QWidget& target) const {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rect(QPointF(view_.mapTo(&target, QPoint(0, 0))), QSizeF(view_.size()));
        QivShadowPainter::paint(painter, shape(rect, radius_), shadow_);
    }
    const QWidget& view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &view_) {
            switch (event->type()) {
                case QEvent::Paint:
                    if (fills_) {
                        QPainter painter(&view_);
                        painter.setRenderHint(QPainter::Antialiasing);
                        painter.fillPath(shape(QRectF(view_.rect()), radius_), QivColors::Background::card.color());
                    }
                    break;
                case QEvent::ParentChange: follow(); [[fallthrough]];
                case QEvent::Move:
                case QEvent::Resize:
                case QEvent::Show:
                case QEvent::Hide:
                    if (QWidget* host = hostOf(view_)) {
                        host->update();
                    } else if (parent_) {
                        parent_->update();
                    }
                    break;
                default: break;
            }
            return false;
        }
        // The parent paints the shadow only where no host does.
        if (watched == parent_ && event->type() == QEvent::Paint && view_.isVisibleTo(parent_) && !hostOf(view_)) {
            paintShadow(*parent_);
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

// Paints the shadows of the visible cards it hosts before it draws.
class Host final : public QObject {
public:
    explicit Host(QWidget& host) : QObject(&host), host_(host) {
        host_.setProperty(hostProperty, true);
        host_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        // The casters carry no meta-object of their own, so they are told apart by type here.
        for (QObject* object : host_.findChildren<QObject*>()) {
            const auto* caster = dynamic_cast<const Caster*>(object);
            if (!caster || hostOf(caster->view()) != &host_ || !caster->view().isVisibleTo(&host_)) continue;
            caster->paintShadow(host_);
        }
        return false;
    }

private:
    QWidget& host_;
};

}  // namespace qiv_card_surface

void QivCardSurface::paint(QPainter& painter, const QRectF& rect) const {
    paintShadow(painter, rect);
    paintFill(painter, rect);
}

void QivCardSurface::paintFill(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(qiv_card_surface::shape(rect, radius), fill.color());
    painter.restore();
}

void QivCardSurface::paintShadow(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QivShadowPainter::paint(painter, qiv_card_surface::shape(rect, radius), shadow);
    painter.restore();
}

QMarginsF QivCardSurface::shadowMargins() {
    return QivShadowPainter::margins(QivShadows::card());
}

void QivCardSurface::attach(QWidget& view, double radius) {
    new qiv_card_surface::Caster(view, radius, QivShadows::card(), true);
}

void QivCardSurface::attachShadow(QWidget& view, double radius, const QivShadowStyle& shadow) {
    new qiv_card_surface::Caster(view, radius, shadow, false);
}

void QivCardSurface::hostShadows(QWidget& host) {
    new qiv_card_surface::Host(host);
}

}  // namespace qiv
