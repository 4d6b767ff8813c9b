#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QAbstractButton>

#include <functional>
#include <optional>

namespace qiv {

// One shortcut of the hero card's feature row: an icon tile, a title and a
// one-line subtitle on the page colour (radius 14). The whole card takes
// clicks; a disabled card is drawn at 0.55. The tooltip is `help`, or the
// title without it.
class FeatureCard : public QAbstractButton {
    Q_OBJECT

public:
    struct Content {
        QString icon;
        QivColorToken iconTint;
        QivColorToken iconColor;
        QString title;
        QString subtitle;
        bool enabled = true;
        std::optional<QString> help;

        bool operator==(const Content&) const = default;
    };

    FeatureCard(Content content, std::function<void()> action, QWidget* parent = nullptr);

    const Content& content() const { return content_; }
    void setContent(Content content);
    double drawnOpacity() const { return content_.enabled ? 1.0 : disabledOpacity; }

    static constexpr double disabledOpacity = 0.55;
    static constexpr double tileSize = 34;
    static constexpr double horizontalPadding = 10;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content content_;
};

}  // namespace qiv
