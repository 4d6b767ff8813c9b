#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>

#include <array>

class QWidget;

namespace qiv {

// Keeps the main window's close, minimise and maximise buttons (its
// WindowControlButton children) at fixed places in its top-left corner: their
// centres at x 24.5, 44.5 and 64.5 and 21 below the top edge, snapped to the
// device pixel grid. It places them when it adopts a window, once more on the
// next turn of the event loop (after the window's own layout), and again on
// every resize, on leaving full screen and on every activation change; in full
// screen it leaves them where they are. It serves one window at a time; a
// button the window lacks is skipped. Main thread; the window may go first.
class MainWindowChrome : public QObject {
    Q_OBJECT

public:
    static constexpr std::array<qreal, 3> centreX{24.5, 44.5, 64.5};  // close, minimise, maximise
    static constexpr qreal centreBelowTop = 21;

    explicit MainWindowChrome(QObject* parent = nullptr);

    // Adopts `window` (a top-level widget); the same window again changes nothing.
    void attach(QWidget* window);
    QWidget* window() const { return window_; }
    // The adopted window exists, is shown and is not minimised.
    bool isMainWindowVisible() const;

    // Places the buttons at the window's device pixel ratio.
    void placeWindowButtons();
    // Places them as on a display of `scale` device pixels per point.
    void placeWindowButtons(qreal scale);

    // round(value × scale) ÷ scale, halves away from zero; a scale of 1 or
    // less counts as 1.
    static qreal snap(qreal value, qreal scale);
    // The top-left corner, in window coordinates and not yet snapped, of a
    // button of `size` centred at (`x`, 21 below the top).
    static QPointF wantedOrigin(qreal x, QSizeF size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
};

}  // namespace qiv
