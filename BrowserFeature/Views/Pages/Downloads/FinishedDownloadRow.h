#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtCore/QPoint>
#include <QtWidgets/QWidget>

#include <optional>

namespace qiv {

// The row of one ended download (completed, failed or cancelled): badge,
// name, detail line and its one action. Built from a copy of the record; the
// downloads page builds a new row on every change of the centre. A file of a
// dangerous type is only ever shown in the file manager from here: its row
// offers no "打开", and the double click goes through the centre's `open`,
// which reveals such a file instead of starting it. Dragging a present
// finished file carries its URL. Centre and palette must outlive it.
class FinishedDownloadRow : public QWidget {
    Q_OBJECT

public:
    enum class Action {
        None,
        // "文件已删除", a text that still asks the centre to open.
        MissingMark,
        Reveal,
        Open,
        Retry,
    };

    FinishedDownloadRow(BrowserDownloadCenter& center, BrowserDownloadItem item, bool showsDivider,
                        const BrowserPalette& palette, QWidget* parent = nullptr);

    static Action action(const BrowserDownloadItem& item, bool missing);
    static QString actionTitle(Action action);

    const BrowserDownloadItem& item() const { return item_; }
    bool showsDivider() const { return showsDivider_; }
    bool missing() const { return missing_; }
    // What a drag from the row carries: the file of a present finished
    // download, else nothing.
    std::optional<QUrl> dragURL() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    BrowserDownloadCenter& center_;
    BrowserDownloadItem item_;
    bool showsDivider_;
    bool missing_;
    const BrowserPalette& palette_;
    std::optional<QPoint> pressedAt_;
};

}  // namespace qiv
