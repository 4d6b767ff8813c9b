#pragma once

#include <QtCore/QObject>

#include <functional>

class QWidget;

namespace qiv {

class VPNPageWindow;

// Finds the window that hosts a page: whenever the page is shown or moved to
// another parent it reports the page's top-level window (the page itself
// when it has no parent). Lives as the page's child. Main thread.
class PageWindowReader final : public QObject {
    Q_OBJECT

public:
    PageWindowReader(QWidget* page, std::function<void(VPNPageWindow*)> onChange);

    // Reports the current window now.
    void read();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* page_;
    std::function<void(VPNPageWindow*)> onChange_;
};

}  // namespace qiv
