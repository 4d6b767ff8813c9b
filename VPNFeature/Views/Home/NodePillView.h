#pragma once

#include "VPNFeature/Presentation/NodePill.h"

#include <QtWidgets/QAbstractButton>

class QHBoxLayout;

namespace qiv {

class VPNConnectionModel;
class VPNNodeChoiceModel;

// The current place under the power ring, as a capsule 46 high: a flag badge
// and the place (a maintenance or brand tag after it), automatic selection,
// or grey placeholders while loading; then a chevron. A click opens the node
// selection through the node choice. Disabled while a connection is being
// made or taken down. Draws from both models and follows their `changed`.
class NodePillView : public QAbstractButton {
    Q_OBJECT

public:
    explicit NodePillView(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent = nullptr);

    const NodePill& pill() const { return pill_; }
    // The place's text, "自动极速", or empty while loading.
    QString label() const;
    // The tag's text, when one is shown.
    std::optional<QString> tag() const;

    static bool isEnabledFor(const VPNConnectionModel& model);

    static constexpr double leadingPadding = 8;
    static constexpr double trailingPadding = 14;
    static constexpr double spacing = 10;

    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void rebuild();

    VPNConnectionModel& connection_;
    VPNNodeChoiceModel& nodeChoice_;
    NodePill pill_ = NodePill::loading();
    bool built_ = false;
    QHBoxLayout* row_;
    QWidget* content_ = nullptr;
};

}  // namespace qiv
