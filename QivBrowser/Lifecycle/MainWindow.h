#pragma once

#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtWidgets/QWidget>

#include <array>

namespace qiv {

class WindowControlButton;

// The frameless main window: "Qiv浏览器", 1280 × 800 at first and never
// smaller than 900 × 600. Its content (the shell's root view) fills it to the
// edges; over it lie our own close, minimise and maximise buttons (the
// chrome places them) and thin strips along the edges that hand a press to
// the window system as a resize. Closing it, by its button or by the window
// system, only asks: `closeRequested` is emitted and the window stays until
// its owner hides it or the application quits. Main thread.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1280, 800};
    static constexpr QSize minimumWindowSize{900, 600};
    // How far from an edge a press resizes the window.
    static constexpr int resizeGrip = 4;
    static QString title() { return QStringLiteral("Qiv浏览器"); }

    explicit MainWindow(QWidget* parent = nullptr);

    // Takes `content` and shows it over the whole window, in place of any before.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    WindowControlButton* closeButton() const { return buttons_[0]; }
    WindowControlButton* minimiseButton() const { return buttons_[1]; }
    WindowControlButton* maximiseButton() const { return buttons_[2]; }

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layOut();
    void toggleMaximised();

    QPointer<QWidget> content_;
    std::array<WindowControlButton*, 3> buttons_{};
    std::array<QWidget*, 8> grips_{};
};

}  // namespace qiv
