#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

namespace qiv {

class VPNShellBridge;

// Routes a notification the user clicked to the shell: on the next turn of the
// event loop, while the action, its bridge and the bridge's shell live, the
// shell opens the notification's destination, then the main window comes
// forward when a presenter is set. Main thread.
class NotificationOpenAction : public QObject {
    Q_OBJECT

public:
    explicit NotificationOpenAction(QObject* parent = nullptr) : QObject(parent) {}

    // Held weakly; set once the bridge exists.
    void setTarget(VPNShellBridge* target);
    void run(const QString& identifier);

private:
    QPointer<VPNShellBridge> target_;
};

}  // namespace qiv
