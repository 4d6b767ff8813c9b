#pragma once

#include "SettingsFeature/Views/Kit/SettingsMenuPopup.h"

#include <QtWidgets/QAbstractButton>

#include <functional>
#include <vector>

namespace qiv {

// The settings select, for any option type the owner names by index: the
// current choice's title and "▾" in a 34-point rounded box as wide as its
// content (13 points of padding on each side), the whole box clickable. A
// click opens the options' menu at the pointer with the current choice
// checked and under it; picking one calls `onSelect` with its index. It shows
// a new choice only when the owner sets it (setSelection). Disabled, it is
// drawn faded with no "▾" and takes no click.
class SettingsSelect : public QAbstractButton {
    Q_OBJECT

public:
    SettingsSelect(const QString& label, QStringList titles, int selection, std::function<void(int)> onSelect,
                   QWidget* parent = nullptr);

    // Any other index checks no option.
    void setSelection(int selection);
    int selection() const { return selection_; }
    const QStringList& titles() const { return titles_; }
    // The text shown on the button.
    QString shownTitle() const;
    // The menu of the last click, while it is open.
    QMenu* openMenu() const { return menu_; }

    static constexpr double padding = 13;
    static constexpr double glyphSpacing = 10;
    static constexpr double radius = 10;
    // As the kit's switches are drawn while disabled.
    static constexpr double disabledOpacity = 0.45;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void open();

    QStringList titles_;
    int selection_;
    std::function<void(int)> onSelect_;
    QMenu* menu_ = nullptr;
};

}  // namespace qiv
