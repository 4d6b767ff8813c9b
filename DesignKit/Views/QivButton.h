#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivGradientToken.h"
#include "DesignKit/Tokens/QivShadowStyle.h"
#include "DesignKit/Tokens/QivTextStyle.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QRectF>
#include <QtWidgets/QAbstractButton>

#include <optional>

namespace qiv {

// How a button looks: its text, its frame (full width at a height, or the
// label's own size), its background (a fill, or a gradient drawn instead,
// with an optional 1-point outline inside the edge), an optional shadow, and
// its fades: while pressed and while disabled (a disabled button is never
// drawn pressed), and the text's colour while disabled. Callers may dim a
// button further (QivButton::setDimmedOpacity).
//
// The four looks every screen starts from are the presets below; a kit
// changes only the fields its screens draw otherwise (a disabled fade, a
// radius, side padding, a text style).
struct QivButtonStyle {
    QivTextStyle text;
    QivColorToken textColour;
    std::optional<double> height;  // none: the label's own size
    std::optional<QivColorToken> fill;
    std::optional<QivGradientToken> gradient;  // drawn instead of `fill` when set
    double radius = 0;
    double pressedOpacity = 1;
    double disabledOpacity = 1;
    std::optional<QivColorToken> outline;
    std::optional<QivColorToken> disabledTextColour;
    // Padded frame: the text with this much room at each side, `height`
    // high (a bare link: the font's height), stretching when `stretches`.
    std::optional<double> sidePadding;
    bool stretches = false;
    // Cast under the button like a card's (QivCardSurface), fading with it.
    std::optional<QivShadowStyle> shadow;
    // Only the rounded shape takes clicks, not the corners outside it.
    bool shapeTakesClicks = false;

    // The main action: `button` text in the on-primary colour over the brand
    // gradient, radius 14, full width at `height`, 0.85 while pressed.
    static QivButtonStyle primary(double height);
    // The alternative beside it: brand `bodyMedium` text on the brand tint,
    // radius 12, full width at `height`, 0.8 while pressed.
    static QivButtonStyle secondary(double height);
    // An irreversible action: the primary look on the danger colour.
    static QivButtonStyle danger(double height);
    // A bare text link in `token`, the label's own size, 0.7 while pressed.
    static QivButtonStyle link(QivColorToken token, const QivTextStyle& text = QivTypography::body);

    bool isFullWidth() const { return height.has_value() && !sidePadding; }
    bool isPadded() const { return sidePadding.has_value(); }
    // What the whole button is drawn at, before the caller's dim.
    double opacity(bool enabled, bool pressed) const;
    QivColorToken foreground(bool enabled) const;

    bool operator==(const QivButtonStyle&) const = default;
};

// A text button drawn in a QivButtonStyle; its whole frame takes clicks.
// `dimmedOpacity` is the caller's fade, multiplying the style's. A subclass
// may put something before the text (a busy spinner): the pair is centred.
// Main thread.
class QivButton : public QAbstractButton {
    Q_OBJECT

public:
    QivButton(QString text, QivButtonStyle style, QWidget* parent = nullptr);

    const QivButtonStyle& buttonStyle() const { return style_; }
    void setButtonStyle(QivButtonStyle style);
    // A different text only; the same text changes nothing.
    void setLabel(const QString& text);
    void setDimmedOpacity(double opacity);
    double dimmedOpacity() const { return dimmed_; }
    // What the button is drawn at now: the style's fade times the caller's dim.
    double drawnOpacity() const;

    // Where the leading piece (of `leading` width, `gap` before the text)
    // and the text go in a button of `bounds`, centred together.
    struct LabelPlacement {
        QRectF leading;
        QRectF text;
    };
    static LabelPlacement placeLabel(QSizeF bounds, QSizeF textSize, QSizeF leading, double gap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint& position) const override;
    // The piece before the text: its size (empty for none) and the gap after it.
    virtual QSizeF leadingSize() const { return {}; }
    virtual double leadingGap() const { return 0; }
    virtual void paintLeading(QPainter&, const QRectF&, QivColorToken) {}

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSizeF textSize() const;
    double leadingWidth() const;
    // The shadow fades with the button: its ground repaints when the fade changes.
    void followShadow();

    QivButtonStyle style_;
    double dimmed_ = 1;
};

}  // namespace qiv
