#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace qiv {

class QivButton;

// A card's title row: the title on the left and, when there is an action, a
// link on the right that calls `onAction`; a disabled link is drawn at 0.4.
class CardHeader : public QWidget {
    Q_OBJECT

public:
    CardHeader(QString title, std::optional<QString> action, bool actionEnabled, std::function<void()> onAction,
               QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    // None without an action.
    QivButton* actionButton() const { return action_; }
    void setActionEnabled(bool enabled);

    static constexpr double minimumGap = 8;
    static constexpr double disabledOpacity = 0.4;

private:
    QLabel* title_;
    QivButton* action_ = nullptr;
};

}  // namespace qiv
