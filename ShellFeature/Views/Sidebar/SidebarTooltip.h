#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

// The dark label beside a collapsed sidebar button: the destination's title
// and its shortcut, 31 points high with the float shadow around it. It never
// takes the pointer. Main thread.
class SidebarTooltip : public QWidget {
    Q_OBJECT

public:
    static constexpr int capsuleHeight = 31;

    SidebarTooltip(QString title, QString hint, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString hint() const { return hint_; }
    // Where the dark capsule lies inside the widget (the rest is shadow).
    QRect capsule() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString hint_;
};

}  // namespace qiv
