#include "DesignKit/Views/QivCardSurface.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivShadows.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace qiv {

namespace qiv_card_surface {

QPainterPath shape(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void paintShadow(QPainter& painter, const QRectF& rect, double radius, const QivShadowStyle& shadow) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QivShadowPainter::paint(painter, shape(rect, radius), shadow);
    painter.restore();
}

// The surface of one widget, made on its first use: the fill behind the
// widget's own drawing, the shadow it casts on its ground, and the shadows
// the cards it is the ground of cast on it. One per widget, so the fill and
// the shadows on it are drawn in one order.
class Surface final : public QObject {
public:
    static Surface* find(const QWidget& view) {
        return static_cast<Surface*>(view.findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
    }
    static Surface& of(QWidget& view) {
        if (Surface* surface = find(view)) return *surface;
        return *new Surface(view);
    }

    ~Surface() override { leaveGround(); }

    void fill(double radius) {
        fillRadius_ = radius;
        view_.update();
    }
    void cast(double radius, QivShadowStyle style) {
        shadow_ = Shadow{radius, std::move(style)};
        findGround();
        updateGround();
    }
    void stopCasting() {
        if (!shadow_) return;
        shadow_.reset();
        leaveGround();
    }
    void setOpacity(double opacity) {
        if (opacity == opacity_) return;
        opacity_ = opacity;
        updateGround();
    }
    void host() {
        host_ = true;
        // Cards attached inside it before cast on it from now on.
        for (QWidget* inside : view_.findChildren<QWidget*>()) {
            Surface* surface = find(*inside);
            if (surface && surface->shadow_) surface->findGround();
        }
        view_.update();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Paint: paint(); break;
            // A host may have been made above it meanwhile.
            case QEvent::ParentChange:
            case QEvent::Show:
                if (shadow_) findGround();
                updateGround();
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Hide: updateGround(); break;
            default: break;
        }
        return false;
    }

private:
    struct Shadow {
        double radius;
        QivShadowStyle style;
    };

    static QString name() { return QStringLiteral("qivCardSurface"); }

    explicit Surface(QWidget& view) : QObject(&view), view_(view) {
        setObjectName(name());
        view_.installEventFilter(this);
    }

    // The nearest host above the view, else its parent.
    QWidget* groundOf() const {
        for (QWidget* up = view_.parentWidget(); up; up = up->parentWidget()) {
            const Surface* surface = find(*up);
            if (surface && surface->host_) return up;
        }
        return view_.parentWidget();
    }

    void findGround() {
        QWidget* next = groundOf();
        if (next == ground_) return;
        leaveGround();
        ground_ = next;
        if (ground_) Surface::of(*ground_).casters_.emplace_back(this);
    }

    void leaveGround() {
        if (!ground_) return;
        if (Surface* surface = find(*ground_)) std::erase(surface->casters_, QPointer<Surface>(this));
        ground_->update();
        ground_ = nullptr;
    }

    void updateGround() {
        if (ground_) ground_->update();
    }

    // Its fill, then the shadows cast on it, before the widget draws.
    void paint() {
        if (!fillRadius_ && casters_.empty()) return;
        QPainter painter(&view_);
        painter.setRenderHint(QPainter::Antialiasing);
        if (fillRadius_) {
            painter.fillPath(shape(QRectF(view_.rect()), *fillRadius_), QivColors::Background::card.color());
        }
        for (const QPointer<Surface>& caster : casters_) {
            if (caster) caster->paintShadowOn(painter, view_);
        }
    }

    void paintShadowOn(QPainter& painter, QWidget& ground) const {
        if (!shadow_ || view_.size().isEmpty() || !ground.isAncestorOf(&view_) || !view_.isVisibleTo(&ground)) return;
        const QRectF rect(QPointF(view_.mapTo(&ground, QPoint(0, 0))), QSizeF(view_.size()));
        painter.save();
        painter.setOpacity(opacity_);
        paintShadow(painter, rect, shadow_->radius, shadow_->style);
        painter.restore();
    }

    QWidget& view_;
    std::optional<double> fillRadius_;
    std::optional<Shadow> shadow_;
    double opacity_ = 1;
    bool host_ = false;
    QPointer<QWidget> ground_;
    // Drawn in the order they came to it.
    std::vector<QPointer<Surface>> casters_;
};

}  // namespace qiv_card_surface

using qiv_card_surface::Surface;

void QivCardSurface::paint(QPainter& painter, const QRectF& rect) const {
    qiv_card_surface::paintShadow(painter, rect, radius, shadow);
    paintFill(painter, rect);
}

void QivCardSurface::paintFill(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(qiv_card_surface::shape(rect, radius), fill.color());
    painter.restore();
}

QMarginsF QivCardSurface::shadowMargins() {
    return QivShadowPainter::margins(QivShadows::card());
}

void QivCardSurface::attach(QWidget& view, double radius) {
    Surface& surface = Surface::of(view);
    surface.fill(radius);
    surface.cast(radius, QivShadows::card());
}

void QivCardSurface::attachShadow(QWidget& view, double radius, const QivShadowStyle& shadow) {
    Surface::of(view).cast(radius, shadow);
}

void QivCardSurface::detachShadow(QWidget& view) {
    if (Surface* surface = Surface::find(view)) surface->stopCasting();
}

void QivCardSurface::setShadowOpacity(QWidget& view, double opacity) {
    Surface::of(view).setOpacity(opacity);
}

void QivCardSurface::hostShadows(QWidget& host) {
    Surface::of(host).host();
}

}  // namespace qiv
