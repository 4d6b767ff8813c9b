#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

class QWidget;

namespace qiv {

// Readies a top-level window for the web engine's views without making its
// native window anew. Those views draw through the graphics stack into
// textures that the window composes; Qt 6 remakes a window made for plain
// painting the moment the first such view joins it, so the X window and its
// id change after the map, and the window manager's placement, stacking and
// keyboard state stay with the old one. Made for the engine from the start,
// the window would pay for the graphics stack (its library and a context,
// some hundreds of milliseconds with a software renderer) before its first
// frame. So the window is made for plain painting, and once the engine's
// drawing is due, as the next widget is given a parent, this marks its
// native window as an OpenGL surface and gives its backing store the OpenGL
// composition that Qt would set up on a remade window: Qt then keeps the
// window. The composition is made after the engine's shared graphics context
// exists, so that it shares the engine's textures, as on a remade window.
// Where that cannot be done (another Qt than the 6.4 whose backing store this
// relies on, or no composition could be made), the window is left to Qt's own
// remaking. Watches through an application event filter until then. A window
// made once the engine's code is in (another browser window) is readied as it
// is made, before its first frame (readyAsMade). Main thread; a child of the
// window.
class EngineDrawingSurface final : public QObject {
public:
    enum class State {
        // The engine's drawing is not due yet, or the window is not made.
        Waiting,
        // The window draws the engine's views as it is.
        Ready,
        // Qt remakes the window when the first view joins it.
        LeftToQt,
    };

    // `due`: whether the engine's drawing is coming; empty: the engine's
    // shared graphics context exists (made just before its module loads).
    // `name`: the window's, as the log names it.
    explicit EngineDrawingSurface(QWidget& window, std::function<bool()> due = {},
                                  QString name = QStringLiteral("主窗口"));
    ~EngineDrawingSurface() override;

    State state() const { return state_; }
    // Readies the window now if the engine's drawing is due, rather than
    // when the next widget joins it: in idle time before the first page, so
    // that the page does not wait for it.
    void readyNow();
    // For a window made while the engine's drawing is due: makes its native
    // window now (not mapped yet) and readies it, so that its first frame is
    // composed already and the engine's first view joins it in place, with
    // no remade window to lose what the user types meanwhile.
    void readyAsMade();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepare();
    void finish(State state);

    QWidget& window_;
    std::function<bool()> due_;
    QString name_;
    State state_ = State::Waiting;
};

}  // namespace qiv
