#pragma once

#include "QivBrowser/Lifecycle/EngineDrawingSurface.h"
#include "QivBrowser/Lifecycle/WindowFrame.h"

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtWidgets/QWidget>

#include <optional>

namespace qiv {

// The frameless main window: "Qiv浏览器", 1280 × 800 at first and never
// smaller than 900 × 600. Its content (the shell's root view) fills it to the
// edges; over it lie our own close, minimise and maximise buttons (the
// chrome places them) and thin strips along the edges that hand a press to
// the window system as a resize: the application's WindowFrame. Closing it, by its button or by the window
// system, only asks: `closeRequested` is emitted and the window stays until
// its owner hides it or the application quits. It is made once: it is
// readied for the web engine's views in place (EngineDrawingSurface), and a
// window hidden and shown again comes back where it was, whatever the window
// manager would choose for a new one. Main thread.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1280, 800};
    static constexpr QSize minimumWindowSize{900, 600};
    // How far from an edge a press resizes the window.
    static constexpr int resizeGrip = WindowFrame::resizeGrip;
    static QString title() { return QStringLiteral("Qiv浏览器"); }

    explicit MainWindow(QWidget* parent = nullptr);

    // Takes `content` and shows it over the whole window, in place of any before.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    WindowControlButton* closeButton() const { return frame_->closeButton(); }
    WindowControlButton* minimiseButton() const { return frame_->minimiseButton(); }
    WindowControlButton* maximiseButton() const { return frame_->maximiseButton(); }
    EngineDrawingSurface& engineSurface() const { return *engineSurface_; }

    void setVisible(bool visible) override;

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    QPointer<QWidget> content_;
    WindowFrame* frame_;
    EngineDrawingSurface* engineSurface_;
    // Where the window was when it was last hidden, if it was in its normal state then.
    std::optional<QRect> placeWhenHidden_;
};

}  // namespace qiv
