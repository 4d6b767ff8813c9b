#pragma once

#include "VPNFeature/Model/VPNPageWindow.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

namespace qiv {

// Whether the VPN page is on screen, for the model's prompts held back until
// the user can see them. The page sets `shown` between its appearance and
// its disappearance and hands over the window that hosts it; the window is
// held weakly. While a window is set its events are observed: when one
// arrives, or a new window is set, while the page is shown and the window is
// visible and not minimised, `onBecameVisible` runs. There is no occlusion
// test (the windowing system may not tell): on screen means shown, visible
// and not minimised. One per model, created with it. Main thread.
class VPNPageVisibility : public QObject {
    Q_OBJECT

public:
    explicit VPNPageVisibility(QObject* parent = nullptr) : QObject(parent) {}

    bool isShown() const { return shown_; }
    void setShown(bool shown) { shown_ = shown; }

    VPNPageWindow* window() const { return window_; }
    // Setting another window moves the observation to it; the same window (or
    // none twice) changes nothing.
    void setWindow(VPNPageWindow* window);

    // Shown, with a window that is visible and not minimised.
    bool isOnScreen() const;

    // The window whose events are observed; none without a window.
    const VPNPageWindow* observedWindow() const { return observed_; }
    bool isObserving() const { return static_cast<bool>(observation_); }

    std::function<void()> onBecameVisible = [] {};

private:
    void windowEvent();

    bool shown_ = false;
    QPointer<VPNPageWindow> window_;
    QPointer<VPNPageWindow> observed_;
    QMetaObject::Connection observation_;
};

}  // namespace qiv
