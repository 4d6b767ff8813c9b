#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <variant>

namespace qiv {

// A page's or card's stand-in while its content is missing, centred in all
// the room it is given with 20 points of margin on every side: loading (a
// small spinner and "正在加载…"), empty (the tray symbol and a message) or
// failed (the message and "重新加载", which runs `retry` on each click).
class PageStateView : public QWidget {
    Q_OBJECT

public:
    struct Loading {};
    struct Empty {
        QString message;
    };
    struct Failed {
        QString message;
        std::function<void()> retry;
    };
    using Kind = std::variant<Loading, Empty, Failed>;

    explicit PageStateView(Kind kind, QWidget* parent = nullptr);

    static constexpr int margin = 20;
    static constexpr int spacing = 12;
};

}  // namespace qiv
