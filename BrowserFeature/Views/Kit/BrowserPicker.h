#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QComboBox>

namespace qiv {

// The compact pop-up picker of the browser's sheets: the chosen entry in
// label medium and a "▾" in caption, 13 points in from each side, 34 high, on
// a rounded field of radius 10 in the palette's quiet fill, outlined inside by
// its divider. The list it opens takes the palette's panel colours. Keys and
// choosing behave as a combo box's. The palette must outlive it.
class BrowserPicker : public QComboBox {
    Q_OBJECT

public:
    explicit BrowserPicker(const BrowserPalette& palette, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int height = 34;
    static constexpr int horizontalPadding = 13;
    static constexpr int spacing = 10;
    static constexpr double cornerRadius = 10;
    static constexpr char16_t disclosure = u'\u25BE';

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const BrowserPalette& palette_;
};

}  // namespace qiv
