#pragma once

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;

namespace qiv {

// One settings row: the title (body medium, primary) with an optional
// subtitle under it (caption, tertiary, wrapping, never cut), then at least
// 44 points of space, then the trailing control at the right end, all
// centred vertically in at least `height` points (taller content makes the
// row taller). With `divider`, a 1-point divider line lies along its top
// edge over the full width, taking no space. The row takes the trailing
// control (which may be none).
class SettingsRow : public QWidget {
    Q_OBJECT

public:
    SettingsRow(const QString& title, const std::optional<QString>& subtitle, bool divider, double height,
                QWidget* trailing, QWidget* parent = nullptr);

    QString title() const;
    std::optional<QString> subtitle() const;
    void setSubtitle(const QString& subtitle);
    bool divider() const { return divider_; }
    QWidget* trailing() const { return trailing_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

    // The spacing on each side of the flexible space, and its least length.
    static constexpr int spacing = 16;
    static constexpr int minimumGap = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QLabel* subtitle_ = nullptr;
    QWidget* trailing_;
    bool divider_;
};

}  // namespace qiv
