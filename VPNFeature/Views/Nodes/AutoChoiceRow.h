#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtWidgets/QAbstractButton>

class QLabel;

namespace qiv {

class FlagBadge;
class QivElidedLabel;
class SmallSpinner;

// The row that lets the server side choose: the automatic badge, a title and
// a subtitle, and at the end a small spinner while its pin runs or a check
// while it is the choice. Filled with the brand tint and outlined in the
// brand colour while selected; a lighter outline on hover, a focus ring for
// the keyboard. Its owner sets the texts and the state on every refresh.
// One accessibility element.
class AutoChoiceRow : public QAbstractButton {
public:
    // What follows the texts.
    enum class Mark { Spinner, Selected, None };

    struct Style {
        double rowHeight;
        double padding;
        double spacing;
        double badgeSize;
        double radius;
        int checkSize;
        int textSpacing;
        const QivTextStyle& title;
        const QivTextStyle& subtitle;
        QivColorToken subtitleColour;
    };
    // The node list's card and the server list's row.
    static const Style& cardStyle();
    static const Style& rowStyle();

    static constexpr double selectedBorder = 1.5;
    static constexpr double border = 1;

    AutoChoiceRow(const Style& style, const QString& title, QWidget* parent = nullptr);

    void set(bool selected, bool pinning, bool disabled);
    void setSubtitle(const QString& text);
    void setSpokenLabel(const QString& text);
    bool isSelected() const { return selected_; }
    Mark mark() const;
    static Mark mark(bool selected, bool pinning);
    bool isHovering() const { return hovering_; }

    FlagBadge* badge() const { return badge_; }
    QivElidedLabel* titleLabel() const { return title_; }
    QivElidedLabel* subtitleLabel() const { return subtitle_; }
    SmallSpinner* spinner() const { return spinner_; }
    QLabel* checkMark() const { return check_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const Style& style_;
    bool selected_ = false;
    bool pinning_ = false;
    bool hovering_ = false;
    FlagBadge* badge_;
    QivElidedLabel* title_;
    QivElidedLabel* subtitle_;
    SmallSpinner* spinner_;
    QLabel* check_;
};

}  // namespace qiv
