#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;

namespace qiv {

// A list row of the account and settings pages: an optional symbol on a tinted
// tile 36 wide, the title with an optional one-line detail cut in the middle
// under it, room, then the caller's trailing content; at least 66 high, no
// padding of its own, and a 1-point divider over its bottom edge when asked.
class AccountRow : public QWidget {
    Q_OBJECT

public:
    struct Content {
        std::optional<QString> symbol;
        QivColorToken iconTint;
        QString title;
        std::optional<QString> detail;
        bool showsDivider = false;
    };

    static constexpr int iconRadius = 11;
    static constexpr int iconGlyphSize = 16;
    static constexpr int spacing = 12;
    static constexpr int textSpacing = 3;

    // Takes ownership of `trailing` (may be null).
    AccountRow(Content content, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    const Content& content() const { return content_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QWidget* trailing() const { return trailing_; }
    // The icon tile, in this row's coordinates; empty without a symbol.
    QRect iconRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideDetail();

    Content content_;
    QWidget* icon_ = nullptr;
    QLabel* title_;
    QLabel* detail_ = nullptr;
    QWidget* trailing_;
};

}  // namespace qiv
