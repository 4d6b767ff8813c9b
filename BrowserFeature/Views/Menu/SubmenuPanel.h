#pragma once

#include "BrowserFeature/Session/BrowserMenuSubitem.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtCore/QRectF>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

namespace qiv {

// The panel that opens beside the browser menu for "历史记录", "书签" and
// "打印、保存和分享": the menu model's rows as they stand, a divider above a
// "show all" row and below "为此页添加书签…". Hovering a row highlights it
// (an enabled one only); a click on an enabled row hands its action to
// `perform`, a disabled row ignores clicks. The shadow is drawn in a margin
// around `panelRect()`. The palette must outlive the panel.
class SubmenuPanel : public QWidget {
    Q_OBJECT

public:
    using Perform = std::function<void(const BrowserMenuSubitem::Action&)>;

    explicit SubmenuPanel(const BrowserPalette& palette, QWidget* parent = nullptr);
    ~SubmenuPanel() override;

    // Keeps the row widgets, and the hover, while the rows stay the same.
    void setRows(std::vector<BrowserMenuSubitem> rows);
    const std::vector<BrowserMenuSubitem>& rows() const { return rows_; }
    void setPerform(Perform perform) { perform_ = std::move(perform); }

    // Rows and dividers in panel coordinates (the panel's top left is 0, 0).
    struct Layout {
        struct Line {
            // The row's index; none for a divider's line.
            std::optional<std::size_t> row;
            QRectF frame;

            bool operator==(const Line&) const = default;
        };
        std::vector<Line> lines;
        QSizeF size;
    };
    static Layout layout(const std::vector<BrowserMenuSubitem>& rows);

    QRect panelRect() const;
    // The row's widget (its accessible name combines its texts); null for an unknown id.
    QAbstractButton* rowButton(const QString& id) const;
    const std::optional<QString>& hovered() const { return hovered_; }
    // Whether the row is drawn highlighted.
    bool isLit(const QString& id) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Row;
    void setHovered(std::optional<QString> id);
    void leave(const QString& id);
    void choose(std::size_t index);

    const BrowserPalette& palette_;
    std::vector<BrowserMenuSubitem> rows_;
    std::vector<Row*> rowWidgets_;
    std::optional<QString> hovered_;
    Perform perform_;
};

}  // namespace qiv
