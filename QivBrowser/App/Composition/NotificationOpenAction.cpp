#include "QivBrowser/App/Composition/NotificationOpenAction.h"

#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "ShellFeature/State/ShellState.h"

#include <QtCore/QTimer>

namespace qiv {

void NotificationOpenAction::setTarget(VPNShellBridge* target) {
    target_ = target;
}

void NotificationOpenAction::run(const QString& identifier) {
    QTimer::singleShot(0, this, [this, identifier] {
        VPNShellBridge* bridge = target_;
        if (!bridge || !bridge->shell()) return;
        bridge->shell()->openNotification(identifier);
        if (MainWindowPresenter* presenter = bridge->presenter()) presenter->show();
    });
}

}  // namespace qiv
