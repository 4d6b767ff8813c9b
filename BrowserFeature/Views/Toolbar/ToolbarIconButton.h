#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QAbstractButton>

#include <functional>
#include <optional>

namespace qiv {

// The round 32-pixel icon button of the toolbar and the find bar: a symbol
// drawn at 0.78 × `iconSize`, turned a quarter turn when `rotated`, on a
// circle that shows while the button is highlighted (something it stands for
// is open) or hovered while enabled. Only the circle takes clicks. The
// tooltip is also the accessible name; a highlighted button reads as checked.
// The palette must outlive it.
class ToolbarIconButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double glyphScale = 0.78;

    ToolbarIconButton(const QString& systemName, const QString& help, bool enabled, double iconSize, bool rotated,
                      bool highlighted, std::function<void()> action, const BrowserPalette& palette,
                      QWidget* parent = nullptr);

    const QString& systemName() const { return systemName_; }
    double iconSize() const { return iconSize_; }
    bool isRotated() const { return rotated_; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isHovered() const { return hovered_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    // Disabled first; a highlighted glyph is the brand blue only on a light palette.
    static QivColorToken glyphColour(const BrowserPalette& palette, bool enabled, bool highlighted);
    // None: no circle.
    static std::optional<QivColorToken> circleColour(const BrowserPalette& palette, bool enabled, bool highlighted,
                                                     bool hovered);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& point) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The checked state follows `highlighted`, never a click.
    void nextCheckState() override {}

private:
    QString systemName_;
    double iconSize_;
    bool rotated_;
    bool highlighted_;
    bool hovered_ = false;
    std::function<void()> action_;
    const BrowserPalette& palette_;
};

}  // namespace qiv
