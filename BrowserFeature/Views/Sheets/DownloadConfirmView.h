#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadConfirmation.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace qiv {

class BrowserDialogButton;

// The "下载文件" dialog of one waiting download: badge, name, size and
// origin, the notes for a fallback folder, a dangerous type and too little
// space, then "取消" (Escape) and "下载" (Return). A download flagged for lack
// of space cannot be confirmed: "下载" is disabled and its key does nothing.
// Holds no state; the palette must outlive it.
class DownloadConfirmView : public QWidget {
    Q_OBJECT

public:
    DownloadConfirmView(const BrowserDownloadConfirmation& confirmation, std::function<void()> confirm,
                        std::function<void()> cancel, const BrowserPalette& palette, QWidget* parent = nullptr);

    BrowserDialogButton* confirmButton() const { return confirm_; }
    BrowserDialogButton* cancelButton() const { return cancel_; }

private:
    BrowserDialogButton* confirm_;
    BrowserDialogButton* cancel_;
};

}  // namespace qiv
