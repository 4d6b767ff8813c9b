#include "VPNFeature/Views/Kit/OneAccessibleElement.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAccessibleWidget>

namespace qiv {

namespace {

constexpr const char* oneAccessibleElementProperty = "qivOneAccessibleElement";

class OneAccessibleElementButton final : public QAccessibleWidget {
public:
    explicit OneAccessibleElementButton(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override {
        if (actionName == pressAction() && widget()->isEnabled()) static_cast<QAbstractButton*>(widget())->click();
    }
};

QAccessibleInterface* oneAccessibleElementFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button || !button->property(oneAccessibleElementProperty).toBool()) return nullptr;
    return new OneAccessibleElementButton(button);
}

}  // namespace

void makeOneAccessibleElement(QAbstractButton& button) {
    static const bool installed = [] {
        QAccessible::installFactory(oneAccessibleElementFactory);
        return true;
    }();
    Q_UNUSED(installed);
    button.setProperty(oneAccessibleElementProperty, true);
}

}  // namespace qiv
