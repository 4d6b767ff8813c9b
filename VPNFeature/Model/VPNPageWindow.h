#pragma once

#include <QtCore/QObject>

namespace qiv {

// The window that hosts the VPN page, as the page's visibility sees it: the
// views implement it over the page's top-level widget, tests with a fake. A
// QObject so that the visibility can hold it weakly. Main thread.
class VPNPageWindow : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Shown: not hidden or closed.
    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;

Q_SIGNALS:
    // The window may have come back into view: it was shown, its minimised
    // state changed or it was activated. Only a trigger: listeners read the
    // state themselves.
    void mayHaveComeIntoView();
};

}  // namespace qiv
