#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QAbstractButton>

#include <functional>

class QShortcut;

namespace qiv {

// The capsule push button of the browser's dialogs: the title in body medium,
// 20 px each side, at least 88 wide and exactly 36 high; filled by its role
// (primary brand blue, destructive danger red, secondary the palette's quiet
// fill). Disabled, it is drawn at 0.45 opacity and does nothing. No hover
// effect. A dialog may give it the default key (Return or Enter) or the
// cancel key (Escape); the key presses it from anywhere in its window, and
// its tooltip names the key. The palette must outlive it.
class BrowserDialogButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Role {
        Primary,
        Secondary,
        Destructive,
    };
    enum class Key {
        None,
        Default,
        Cancel,
    };

    BrowserDialogButton(const QString& title, Role role, bool enabled, std::function<void()> action,
                        const BrowserPalette& palette, QWidget* parent = nullptr);
    // The dialogs' "取消": secondary, always enabled, answering Escape.
    static BrowserDialogButton* cancel(std::function<void()> action, const BrowserPalette& palette, QWidget* parent);

    Role role() const { return role_; }
    Key key() const { return key_; }
    void setKey(Key key);
    // The key as the desktop names it ("Return", "Esc"); empty without one.
    QString keyLabel() const;

    QivColorToken fill() const;
    QivColorToken textColour() const;
    double opacity() const { return isEnabled() ? 1.0 : 0.45; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int height = 36;
    static constexpr int minimumWidth = 88;
    static constexpr int horizontalPadding = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& point) const override;
    void changeEvent(QEvent* event) override;

private:
    Role role_;
    Key key_ = Key::None;
    const BrowserPalette& palette_;
    std::vector<QShortcut*> shortcuts_;
};

}  // namespace qiv
