#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace qiv {

class QivElidedLabel;

// The card at the foot of the normal window's downloads side column: where
// downloads go, a bar of the space finished downloads take by kind, the used
// and free line, and "更改位置". Works on the normal scope; reads the centre
// afresh on each of its changes and keeps nothing. The folder is changed only
// through the centre, which refuses an unusable one with a notice. Centre and
// palette must outlive it.
class StorageCard : public QWidget {
    Q_OBJECT

public:
    // Asks the user for a folder, starting at `start`; none when cancelled.
    using ChooseFolder = std::function<std::optional<QUrl>(QWidget* parent, const QUrl& start)>;

    StorageCard(BrowserDownloadCenter& center, const BrowserPalette& palette, QWidget* parent = nullptr);

    // The desktop's folder chooser, confirmed with "选择".
    static std::optional<QUrl> chooseWithDialog(QWidget* parent, const QUrl& start);
    // "已用 1.5 KB · 磁盘剩余 3 GB", the used text alone without a free size.
    static QString summary(std::int64_t used, std::optional<std::int64_t> free);

    void setChooser(ChooseFolder choose) { choose_ = std::move(choose); }

    QLabel* summaryLabel() const { return summary_; }
    QivElidedLabel* folderLabel() const { return folder_; }
    QAbstractButton* changeButton() const { return change_; }
    QWidget* kindBar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The free space is read again whenever the card comes on screen.
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void chooseDirectory();

    BrowserDownloadCenter& center_;
    const BrowserPalette& palette_;
    ChooseFolder choose_ = chooseWithDialog;
    QivElidedLabel* folder_;
    QWidget* bar_;
    QLabel* summary_;
    QAbstractButton* change_;
};

}  // namespace qiv
