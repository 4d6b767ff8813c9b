#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace qiv {

class ShellModalWindowAnchor;
class ShellWindowModalHost;

// Lays the modal host's active layer over its content, which is the whole
// main window: centred on a pane that takes every click, fading in over
// 0.15 s. While a layer is shown the content is disabled (no clicks, no keys)
// and hidden from accessibility; the layer leaves at once, so input and
// focus come back without delay. Tells the host which window it lives in.
// Draws from the host's state first, then follows `changed`. Main thread.
class ShellModalScope : public QWidget {
    Q_OBJECT

public:
    static constexpr int fadeMilliseconds = 150;

    // Takes ownership of `content`; `host` must outlive the scope.
    ShellModalScope(ShellWindowModalHost& host, QWidget* content, QWidget* parent = nullptr);
    ~ShellModalScope() override;

    QWidget* content() const { return content_; }
    // The pane over the content while a layer is shown, else nullptr.
    QWidget* pane() const { return pane_; }
    // The shown layer, else nullptr.
    QWidget* layer() const { return layer_; }
    // Whether accessibility sees the content (not while a layer is shown).
    bool exposesContent() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void anchor();

    ShellWindowModalHost& host_;
    QWidget* content_;
    QPointer<QWidget> pane_;
    QPointer<QWidget> layer_;
    std::optional<QString> shownID_;
    ShellModalWindowAnchor* anchor_;
};

}  // namespace qiv
