#pragma once

#include "BrowserFeature/Rules/BrowserVPNStatus.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace qiv {

// The incognito page's VPN card: a shield tile, the card's title and detail,
// and "立即连接" while the card offers it. Reads its card afresh on every
// refresh and draw; the tone picks the amber or the green look.
class IncognitoVPNCardView : public QWidget {
    Q_OBJECT

public:
    IncognitoVPNCardView(std::function<IncognitoVPNCard()> card, std::function<void()> connect,
                         const BrowserPalette& palette, QWidget* parent = nullptr);

    // Texts and button from the card as it is now.
    void refresh();
    IncognitoVPNCard card() const { return card_(); }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QPushButton* connectButton() const { return connectButton_; }

    // The card's fill and outline for a tone.
    static QColor fill(IncognitoVPNCard::Tone tone);
    static QColor outline(IncognitoVPNCard::Tone tone);

    static constexpr double minimumHeight = 73;
    static constexpr double radius = 16;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<IncognitoVPNCard()> card_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* detail_;
    QPushButton* connectButton_;
};

}  // namespace qiv
