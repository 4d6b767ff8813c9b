#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Window/BrowserAlertView.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace qiv {

class BrowserKeyHold;
class BrowserModalContainer;

// The layer over the browser window that shows one pending question of its
// session as an alert card over the scrim, and nothing (hidden, so the
// window beneath takes input) while none is pending. What is pending and what
// each answer does are the session's: the host asks `pending` on every
// refresh and rebuilds the card only when the question's identity changes.
// Escape, "取消" and a click on the scrim all cancel. While shown (and
// enabled) the alert holds the window's keyboard; only the quit keys pass.
// Covers its parent; the palette must outlive it.
class BrowserAlertHost : public QWidget {
    Q_OBJECT

public:
    struct Alert {
        // Another identity is another question, with a card of its own.
        QString identity;
        BrowserAlertView::Texts texts;
        std::function<void()> act;
        std::function<void()> cancel;
    };

    BrowserAlertHost(std::function<std::optional<Alert>()> pending, const BrowserPalette& palette, QWidget* parent);

    // Null while nothing is pending.
    BrowserModalContainer* container() const { return container_; }
    BrowserAlertView* alert() const;
    bool isShowing() const { return container_ != nullptr; }
    const BrowserKeyHold& keyHold() const { return *hold_; }

    void refresh();

Q_SIGNALS:
    // An alert appeared or went.
    void showingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<std::optional<Alert>()> pending_;
    const BrowserPalette& palette_;
    BrowserModalContainer* container_ = nullptr;
    QString identity_;
    BrowserKeyHold* hold_;
};

}  // namespace qiv
