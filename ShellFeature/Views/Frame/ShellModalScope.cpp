#include "ShellFeature/Views/Frame/ShellModalScope.h"

#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "ShellFeature/Views/Frame/ShellModalWindowAnchor.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QGridLayout>

namespace qiv {

namespace {

// The scope as accessibility sees it: its children without the content while
// a layer is shown, so a screen reader finds only the layer.
class ScopeAccessible final : public QAccessibleWidget {
public:
    explicit ScopeAccessible(ShellModalScope* scope) : QAccessibleWidget(scope, QAccessible::Grouping) {}

    int childCount() const override { return int(exposed().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = exposed();
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return int(exposed().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    QList<QWidget*> exposed() const {
        auto* scope = static_cast<ShellModalScope*>(widget());
        QList<QWidget*> children;
        for (QObject* object : scope->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (!child || child->isWindow() || child->isHidden()) continue;
            if (child == scope->content() && !scope->exposesContent()) continue;
            children << child;
        }
        return children;
    }
};

QAccessibleInterface* scopeAccessible(const QString& key, QObject* object) {
    if (key != QLatin1String(ShellModalScope::staticMetaObject.className())) return nullptr;
    return new ScopeAccessible(static_cast<ShellModalScope*>(object));
}

}  // namespace

ShellModalScope::ShellModalScope(ShellWindowModalHost& host, QWidget* content, QWidget* parent)
    : QWidget(parent), host_(host), content_(content), anchor_(new ShellModalWindowAnchor(this)) {
    static const bool installed = [] {
        QAccessible::installFactory(scopeAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    content_->setParent(this);
    follow();
    connect(&host_, &ShellWindowModalHost::changed, this, &ShellModalScope::follow);
}

ShellModalScope::~ShellModalScope() {
    // The host outlives the window: it must not keep answering for it.
    if (host_.window() == anchor_) host_.setWindow(nullptr);
}

bool ShellModalScope::exposesContent() const {
    return !pane_;
}

void ShellModalScope::follow() {
    anchor();
    const std::optional<QString> active = host_.activeID();
    if (active == shownID_) return;
    shownID_ = active;
    // The old layer goes first, while the content is still disabled, so its
    // focus cannot fall into the content before the host gives it back.
    if (pane_) {
        // Later: a layer's own button may have closed it.
        pane_->hide();
        pane_->deleteLater();
        pane_ = nullptr;
    }
    if (!active) {
        content_->setEnabled(true);
        return;
    }
    content_->setEnabled(false);
    auto* pane = new QWidget(this);
    pane->setGeometry(rect());
    auto* layout = new QGridLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* layer = host_.activeView()) {
        layout->addWidget(layer, 0, 0, Qt::AlignCenter);
        layer_ = layer;
    }
    auto* fade = new QGraphicsOpacityEffect(pane);
    fade->setOpacity(0);
    pane->setGraphicsEffect(fade);
    auto* animation = new QPropertyAnimation(fade, "opacity", pane);
    animation->setDuration(fadeMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // The effect only fades: once in, it goes, so the layer draws as itself.
    connect(animation, &QPropertyAnimation::finished, pane, [pane] { pane->setGraphicsEffect(nullptr); });
    pane->show();
    pane->raise();
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    pane_ = pane;
}

void ShellModalScope::anchor() {
    if (!isVisible()) return;
    anchor_->setWindow(window());
    host_.setWindow(anchor_);
}

void ShellModalScope::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    content_->setGeometry(rect());
    if (pane_) pane_->setGeometry(rect());
}

void ShellModalScope::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    anchor();
}

}  // namespace qiv
