#pragma once

#include <QtCore/QObject>
#include <QtGui/QKeySequence>

#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace qiv {

// Keys of a page that win over its window's shortcuts while the page is
// shown. The window's menus may carry actions on the same keys, and Qt fires
// neither of two live shortcuts sharing a key, so the page does not add a
// second shortcut: while it is visible, an application event filter claims
// the shortcut override of a listed key aimed at any widget of the page's
// window (so no shortcut of the window sees it) and runs the page's handler
// on the key press that follows. Keys of other windows, and every key while
// the page is hidden, pass untouched. A child of the page. Main thread.
class PageKeys : public QObject {
    Q_OBJECT

public:
    explicit PageKeys(QWidget& page);
    ~PageKeys() override;

    // A single-chord sequence (Ctrl+R); `handler` runs on each press of it.
    void add(const QKeySequence& keys, std::function<void()> handler);

    // Whether the keys are claimed now (the page is visible).
    bool isClaiming() const { return claiming_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        QKeySequence keys;
        std::function<void()> handler;
    };

    void follow();
    const Key* match(const QKeyEvent& event) const;

    QWidget& page_;
    std::vector<Key> keys_;
    bool claiming_ = false;
};

}  // namespace qiv
