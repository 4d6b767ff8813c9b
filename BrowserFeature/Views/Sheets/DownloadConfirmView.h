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

    static constexpr const char* title = "下载文件";
    static constexpr const char* dangerText =
        "此类文件可能会在你的电脑上安装或运行程序，请确认来源可信。下载后不会自动打开。";
    static constexpr const char* fallbackText = "下载位置不可用，将保存到「下载」文件夹";
    static constexpr const char* noSpaceText = "磁盘空间不足";

private:
    BrowserDialogButton* confirm_;
    BrowserDialogButton* cancel_;
};

}  // namespace qiv
