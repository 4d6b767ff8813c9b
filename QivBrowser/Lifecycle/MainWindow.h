#pragma once

#include "QivBrowser/Lifecycle/WindowFrame.h"

#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtWidgets/QWidget>

namespace qiv {

// The frameless main window: "Qiv浏览器", 1280 × 800 at first and never
// smaller than 900 × 600. Its content (the shell's root view) fills it to the
// edges; over it lie our own close, minimise and maximise buttons (the
// chrome places them) and thin strips along the edges that hand a press to
// the window system as a resize: the application's WindowFrame. Closing it, by its button or by the window
// system, only asks: `closeRequested` is emitted and the window stays until
// its owner hides it or the application quits. Main thread.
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

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    QPointer<QWidget> content_;
    WindowFrame* frame_;
};

}  // namespace qiv
