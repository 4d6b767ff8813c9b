#pragma once

#include <QtWidgets/QWidget>

#include <array>

namespace qiv {

class FeatureCard;
class VPNConnectionModel;
class VPNNodeChoiceModel;

// The four shortcuts under the node pill, 12 apart, each 58 high: hide the
// real IP, private browsing, connect, speed test. Follows the connection's
// `changed` for the connect card's and the private-browsing card's enabling;
// the node choice only opens the speed-test page.
class FeatureRow : public QWidget {
    Q_OBJECT

public:
    explicit FeatureRow(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent = nullptr);

    const std::array<FeatureCard*, 4>& cards() const { return cards_; }
    // Reads the model again: the incognito opener is set without a change.
    void refresh();

    static constexpr double spacing = 12;
    // Without a browser to open it, the private-browsing card says so.
    static constexpr const char* incognitoUnavailableHelp = "无痕窗口在浏览器步骤提供";

private:
    VPNConnectionModel& connection_;
    VPNNodeChoiceModel& nodeChoice_;
    std::array<FeatureCard*, 4> cards_{};
};

}  // namespace qiv
