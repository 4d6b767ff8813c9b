#pragma once

#include "QivBrowser/Lifecycle/WindowControlButton.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <array>

class QWidget;

namespace qiv {

// The application's own frame on a frameless top-level window: our close,
// minimise and maximise buttons (the chrome places them) and thin strips
// along the edges and corners that hand a press to the window system as a
// resize, kept above the window's content and hidden while there is no edge
// to drag (maximised, full screen). The close button asks the window to
// close as the window system would; minimise minimises; maximise toggles.
// A window of a fixed size goes without the maximise button and the strips.
// A child of the window; main thread.
class WindowFrame : public QObject {
    Q_OBJECT

public:
    // How far from an edge a press resizes the window.
    static constexpr int resizeGrip = 4;

    struct Features {
        bool maximise = true;
        bool resize = true;
    };

    explicit WindowFrame(QWidget& window);
    WindowFrame(QWidget& window, Features features);

    // A top-level window not yet shown gets the application's look: no
    // system frame, this frame, and a chrome of its own that keeps the
    // buttons at their places.
    static void dress(QWidget& window);
    static void dress(QWidget& window, Features features);

    WindowControlButton* closeButton() const { return buttons_[0]; }
    WindowControlButton* minimiseButton() const { return buttons_[1]; }
    // None without the maximise feature.
    WindowControlButton* maximiseButton() const { return buttons_[2]; }

    // Places the strips along the window's edges and raises the frame over
    // the content; also done on every resize and state change.
    void layOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggleMaximised();

    QWidget& window_;
    std::array<QPointer<WindowControlButton>, 3> buttons_{};
    std::array<QWidget*, 8> grips_{};
};

}  // namespace qiv
