#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

// One key of a shortcut on the hotkey settings screen: label-medium text
// with 10 points of padding on each side, at least 30 wide and exactly 28
// high, on the card colour in a rounded rectangle of radius 7 outlined in the
// strong border (the brand focus colour while recording). The text is primary,
// brand while recording, the light brand colour when muted (muted wins).
class HotkeyKeyCap : public QWidget {
    Q_OBJECT

public:
    HotkeyKeyCap(const QString& text, bool recording, bool muted, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    bool recording() const { return recording_; }
    bool muted() const { return muted_; }

    static constexpr double horizontalPadding = 10;
    static constexpr double minimumWidth = 30;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool recording_;
    bool muted_;
};

}  // namespace qiv
