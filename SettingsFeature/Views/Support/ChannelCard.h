#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QAbstractButton>

#include <functional>

namespace qiv {

// One contact channel: the icon tile (the brand gradient with a white glyph,
// or a tint with a coloured one), the title over the subtitle (cut in the
// middle), on the card in a rounded rectangle of radius 16; the highlighted
// one carries a 1.5-wide brand border. Clicks anywhere run the action.
class ChannelCard : public QAbstractButton {
    Q_OBJECT

public:
    ChannelCard(QString symbol, bool gradientIcon, QivColorToken tint, QivColorToken iconToken, QString title,
                QString subtitle, bool highlighted, std::function<void()> action, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    bool highlighted() const { return highlighted_; }
    bool gradientIcon() const { return gradientIcon_; }

    static constexpr int tileSize = 38;
    static constexpr double radius = 16;
    static constexpr double borderWidth = 1.5;
    static constexpr int sidePadding = 15;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    bool gradientIcon_;
    QivColorToken tint_;
    QivColorToken iconToken_;
    QString title_;
    QString subtitle_;
    bool highlighted_;
};

}  // namespace qiv
