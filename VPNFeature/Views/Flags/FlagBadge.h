#pragma once

#include <QtWidgets/QWidget>

#include <optional>
#include <string>

namespace qiv {

// A country as a round badge `size` wide: its vector flag when the built-in
// artwork has one, else its flag emoji (drawn by the colour emoji font), else
// its upper-case code on the muted circle; without a country, the lightning
// of automatic selection on the brand gradient. Every badge but the lightning
// has a 1-point ring in the border colour.
class FlagBadge : public QWidget {
    Q_OBJECT

public:
    // Declaration order is part of the API.
    enum class Variant { Automatic, Artwork, Emoji, Code };

    FlagBadge(std::optional<std::string> countryCode, double size, QWidget* parent = nullptr);

    const std::optional<std::string>& countryCode() const { return countryCode_; }
    void setCountryCode(std::optional<std::string> countryCode);
    double badgeSize() const { return size_; }

    Variant variant() const { return variantFor(countryCode_); }
    static Variant variantFor(const std::optional<std::string>& countryCode);

    // How much larger than the badge the artwork is drawn: badges of 30 to
    // 44 draw it 44 wide and show its middle, smaller ones at 22/15 of their
    // size, larger ones at their size.
    static double zoom(double size);
    // Where the artwork is drawn, centred on the badge.
    QRectF artworkRect() const;

    static constexpr const char* emojiFontFamily = "Noto Color Emoji";

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::string> countryCode_;
    double size_;
};

}  // namespace qiv
