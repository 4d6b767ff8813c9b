#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QScrollArea>

namespace qiv {

class BrowserSession;
class IncognitoVPNCardView;

// What a new tab of the incognito window shows: what this window keeps and
// what others may still see, the VPN card that follows the session's VPN
// status, the cookie line and the footnote. Everything but the VPN card is
// fixed. The session and palette must outlive the page.
class IncognitoNewTabContent : public QScrollArea {
    Q_OBJECT

public:
    IncognitoNewTabContent(BrowserSession& session, const BrowserPalette& palette, QWidget* parent = nullptr);

    IncognitoVPNCardView* vpnCard() const { return vpnCard_; }

    static constexpr int maxColumnWidth = 766;

private:
    IncognitoVPNCardView* vpnCard_;
};

}  // namespace qiv
