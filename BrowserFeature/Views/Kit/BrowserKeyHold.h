#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class QKeySequence;
class QWidget;

namespace qiv {

// Gives the keyboard of a window to one layer over it (the sheets, a
// confirmation, an alert) while that layer is shown and enabled. Keys aimed at
// anything else of the window are dropped, and the keyboard moves into the
// layer; no shortcut of the window fires except the layer's own and the
// platform's quit keys. Other windows' keys pass untouched. When the layer
// goes, the keyboard goes back to where it was, unless something else took
// it meanwhile. A child of the layer; `focusTarget` names the layer's widget
// that takes the keyboard (none: the layer itself). Main thread.
class BrowserKeyHold : public QObject {
    Q_OBJECT

public:
    BrowserKeyHold(QWidget& layer, std::function<QWidget*()> focusTarget);
    ~BrowserKeyHold() override;

    bool isHolding() const { return holding_; }
    // Before a part of the layer hides: a keyboard inside it stays in the
    // layer, which the window would otherwise pass to its next widget.
    void keepKeyboard(QWidget& part);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void takeKeyboard();
    bool isInLayer(const QWidget* widget) const;
    bool layerClaims(const QKeySequence& keys) const;

    QWidget& layer_;
    std::function<QWidget*()> focusTarget_;
    bool holding_ = false;
    // Where the keyboard was when the hold began.
    QPointer<QWidget> before_;
};

}  // namespace qiv
