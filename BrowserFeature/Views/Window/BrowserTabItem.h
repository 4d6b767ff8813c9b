#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "DomainKit/Browser/BrowserTab.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <string>

class QTimer;

namespace qiv {

// One tab of the tab strip: its icon (a loading spinner, the incognito
// glyph, the brand logo or a letter tile), its title and its close button,
// on the rounded-top shape of the active or hovered tab. It decides nothing:
// every press, drag, close and menu request goes to the strip through
// `Host`, which turns it into one call on the session. The palette must
// outlive it.
class BrowserTabItem : public QWidget {
    Q_OBJECT

public:
    // What the tab shows; the strip rebuilds it from the session on each change.
    struct Look {
        BrowserTab tab;
        QString title;
        bool isActive = false;
        bool isHovered = false;
        bool isLoading = false;
        // A tab without an address shows the incognito glyph, not the logo.
        bool incognitoGlyph = false;

        bool operator==(const Look&) const = default;
    };

    // The strip's side of the tab's input; points are global.
    struct Host {
        std::function<void(const std::string&)> select;
        std::function<void(const std::string&)> close;
        std::function<void(const std::string&, bool entered)> hover;
        std::function<void(const std::string&)> dragStarted;
        std::function<void(QPoint)> dragMoved;
        std::function<void()> dragEnded;
        std::function<void(const std::string&, QPoint)> contextMenu;
    };

    BrowserTabItem(Look look, Host host, const BrowserPalette& palette, QWidget* parent = nullptr);

    const Look& look() const { return look_; }
    void setLook(Look look);
    const std::string& tabID() const { return look_.tab.id(); }
    QAbstractButton* closeButton() const { return close_; }

    // The first character of the address's display host, upper-cased; "·" for no host.
    static QString letter(const QUrl& url);
    // The title without an address; else the compact address, a long one cut
    // to its first 40 characters, "…" and its last 20.
    static QString tooltip(const std::optional<QUrl>& url, const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintIcon(QPainter& painter, const QRectF& box) const;
    void placeClose();

    Look look_;
    Host host_;
    const BrowserPalette& palette_;
    QAbstractButton* close_;
    QTimer* spinner_;
    int spinnerAngle_ = 0;
    // A primary press that may become a click or a drag.
    std::optional<QPoint> pressedAt_;
    bool dragging_ = false;
};

}  // namespace qiv
