#pragma once

#include <QtWidgets/QStyledItemDelegate>

namespace qiv {

// Draws one line of the library list: a day title in the tertiary label
// style, or a row (visit time, the address's initial on its badge, title and
// address) with the brand tint while hovered or current in the focused list,
// the "more" button while hovered, and the focus ring on the current row of
// the focused list. Sized by the list's own rules (LibraryList). Only for a
// LibraryList over a BrowserLibraryListModel.
class LibraryRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace qiv
