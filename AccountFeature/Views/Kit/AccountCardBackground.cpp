#include "AccountFeature/Views/Kit/AccountCardBackground.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QWidget>

namespace qiv {

namespace {

QPainterPath accountCardShape(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Lives on a card: what its shadow is, and asks the host to repaint when
// the card moves, resizes, shows or hides.
class AccountCardShadowCaster final : public QObject {
public:
    AccountCardShadowCaster(QWidget& view, double radius, QivShadowStyle shadow)
        : QObject(&view), view_(view), radius_(radius), shadow_(std::move(shadow)) {
        view_.installEventFilter(this);
    }

    QWidget& view() const { return view_; }
    double radius() const { return radius_; }
    const QivShadowStyle& shadow() const { return shadow_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            for (QWidget* up = view_.parentWidget(); up; up = up->parentWidget()) {
                if (up->property(hostProperty).toBool()) {
                    up->update();
                    break;
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

public:
    static constexpr const char* hostProperty = "accountCardShadowHost";

private:
    QWidget& view_;
    double radius_;
    QivShadowStyle shadow_;
};

// Paints the shadows of the visible cards inside the host before it draws.
class AccountCardShadowHost final : public QObject {
public:
    explicit AccountCardShadowHost(QWidget& host) : QObject(&host), host_(host) {
        host_.setProperty(AccountCardShadowCaster::hostProperty, true);
        host_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        QPainter painter(&host_);
        painter.setRenderHint(QPainter::Antialiasing);
        // The casters carry no meta-object of their own, so they are told apart by type here.
        for (const QObject* object : host_.findChildren<QObject*>()) {
            const auto* caster = dynamic_cast<const AccountCardShadowCaster*>(object);
            if (!caster) continue;
            QWidget& view = caster->view();
            if (!view.isVisibleTo(&host_)) continue;
            const QRectF rect(QPointF(view.mapTo(&host_, QPoint(0, 0))), QSizeF(view.size()));
            QivShadowPainter::paint(painter, accountCardShape(rect, caster->radius()), caster->shadow());
        }
        return false;
    }

private:
    QWidget& host_;
};

}  // namespace

void accountCardShadow(QWidget& view, double radius, const QivShadowStyle& shadow) {
    new AccountCardShadowCaster(view, radius, shadow);
}

void castAccountCardShadows(QWidget& host) {
    new AccountCardShadowHost(host);
}

void AccountCardBackground::paint(QPainter& painter, const QRectF& rect) const {
    paintShadow(painter, rect);
    paintFill(painter, rect);
}

void AccountCardBackground::paintFill(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(accountCardShape(rect, radius), QivColors::Background::card.color());
    painter.restore();
}

void AccountCardBackground::paintShadow(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QivShadowPainter::paint(painter, accountCardShape(rect, radius), QivShadows::card());
    painter.restore();
}

QMarginsF AccountCardBackground::shadowMargins() {
    return QivShadowPainter::margins(QivShadows::card());
}

}  // namespace qiv
