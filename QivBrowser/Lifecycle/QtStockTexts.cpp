#include "QivBrowser/Lifecycle/QtStockTexts.h"

#include <cstring>
#include <iterator>

namespace qiv {
namespace {

struct QtStockText {
    const char* context;
    const char* source;
    const char* text;
};

// Qt 6's source texts, mnemonics included, so that they match exactly.
constexpr QtStockText qtStockTextTable[] = {
    // Standard buttons of QMessageBox and QDialogButtonBox.
    {"QPlatformTheme", "OK", "好"},
    {"QPlatformTheme", "Save", "保存"},
    {"QPlatformTheme", "Save All", "全部保存"},
    {"QPlatformTheme", "Open", "打开"},
    {"QPlatformTheme", "&Yes", "是"},
    {"QPlatformTheme", "Yes to &All", "全部是"},
    {"QPlatformTheme", "&No", "否"},
    {"QPlatformTheme", "N&o to All", "全部否"},
    {"QPlatformTheme", "Abort", "中止"},
    {"QPlatformTheme", "Retry", "重试"},
    {"QPlatformTheme", "Ignore", "忽略"},
    {"QPlatformTheme", "Close", "关闭"},
    {"QPlatformTheme", "Cancel", "取消"},
    {"QPlatformTheme", "Discard", "放弃"},
    {"QPlatformTheme", "Help", "帮助"},
    {"QPlatformTheme", "Apply", "应用"},
    {"QPlatformTheme", "Reset", "重置"},
    {"QPlatformTheme", "Restore Defaults", "恢复默认"},
    {"QMessageBox", "Show Details...", "显示详细信息…"},
    {"QMessageBox", "Hide Details...", "隐藏详细信息…"},
    // The edit menu of single-line and multi-line text fields.
    {"QLineEdit", "&Undo", "撤销"},
    {"QLineEdit", "&Redo", "重做"},
    {"QLineEdit", "Cu&t", "剪切"},
    {"QLineEdit", "&Copy", "复制"},
    {"QLineEdit", "&Paste", "粘贴"},
    {"QLineEdit", "Delete", "删除"},
    {"QLineEdit", "Select All", "全选"},
    {"QWidgetTextControl", "&Undo", "撤销"},
    {"QWidgetTextControl", "&Redo", "重做"},
    {"QWidgetTextControl", "Cu&t", "剪切"},
    {"QWidgetTextControl", "&Copy", "复制"},
    {"QWidgetTextControl", "Copy &Link Location", "复制链接地址"},
    {"QWidgetTextControl", "&Paste", "粘贴"},
    {"QWidgetTextControl", "Delete", "删除"},
    {"QWidgetTextControl", "Select All", "全选"},
    // The web page's own context menu.
    {"RenderViewContextMenuQt", "Back", "后退"},
    {"RenderViewContextMenuQt", "Forward", "前进"},
    {"RenderViewContextMenuQt", "Reload", "重新加载"},
    {"RenderViewContextMenuQt", "Cut", "剪切"},
    {"RenderViewContextMenuQt", "Copy", "复制"},
    {"RenderViewContextMenuQt", "Paste", "粘贴"},
    {"RenderViewContextMenuQt", "Undo", "撤销"},
    {"RenderViewContextMenuQt", "Redo", "重做"},
    {"RenderViewContextMenuQt", "Select all", "全选"},
    {"RenderViewContextMenuQt", "Paste and match style", "粘贴并匹配样式"},
    {"RenderViewContextMenuQt", "Open link in new window", "在新窗口中打开链接"},
    {"RenderViewContextMenuQt", "Open link in new tab", "在新标签页中打开链接"},
    {"RenderViewContextMenuQt", "Copy link address", "复制链接地址"},
    {"RenderViewContextMenuQt", "Save link", "链接另存为"},
    {"RenderViewContextMenuQt", "Copy image", "复制图片"},
    {"RenderViewContextMenuQt", "Copy image address", "复制图片地址"},
    {"RenderViewContextMenuQt", "Save image", "图片另存为"},
    {"RenderViewContextMenuQt", "Copy media address", "复制媒体地址"},
    {"RenderViewContextMenuQt", "Show controls", "显示控件"},
    {"RenderViewContextMenuQt", "Loop", "循环播放"},
    {"RenderViewContextMenuQt", "Save media", "媒体另存为"},
    {"RenderViewContextMenuQt", "Inspect", "检查"},
    {"RenderViewContextMenuQt", "Exit full screen", "退出全屏"},
    {"RenderViewContextMenuQt", "Save page", "网页另存为"},
    {"RenderViewContextMenuQt", "View page source", "查看网页源代码"},
    // The file dialog (saving the invitation QR code, downloads).
    {"QFileDialog", "Look in:", "查找范围："},
    {"QFileDialog", "File &name:", "文件名："},
    {"QFileDialog", "Files of type:", "文件类型："},
    {"QFileDialog", "Save As", "另存为"},
    {"QFileDialog", "Open", "打开"},
    {"QFileDialog", "Find Directory", "选择文件夹"},
    {"QFileDialog", "&Save", "保存"},
    {"QFileDialog", "&Open", "打开"},
    {"QFileDialog", "&Choose", "选择"},
    {"QFileDialog", "Back", "后退"},
    {"QFileDialog", "Forward", "前进"},
    {"QFileDialog", "Parent Directory", "上级文件夹"},
    {"QFileDialog", "Create New Folder", "新建文件夹"},
    {"QFileDialog", "New Folder", "新建文件夹"},
    {"QFileDialog", "List View", "列表视图"},
    {"QFileDialog", "Detail View", "详细信息视图"},
    {"QFileDialog", "Sidebar", "边栏"},
    {"QFileDialog", "All Files (*)", "所有文件 (*)"},
    {"QFileDialog", "&Rename", "重命名"},
    {"QFileDialog", "&Delete", "删除"},
    {"QFileDialog", "Show &hidden files", "显示隐藏文件"},
    {"QFileDialog", "&New Folder", "新建文件夹"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 已存在。\n要替换它吗？"},
    {"QFileSystemModel", "Name", "名称"},
    {"QFileSystemModel", "Size", "大小"},
    {"QFileSystemModel", "Type", "类型"},
    {"QFileSystemModel", "Kind", "种类"},
    {"QFileSystemModel", "Date Modified", "修改日期"},
    {"QFileSystemModel", "Computer", "计算机"},
    {"QFileSystemModel", "My Computer", "计算机"},
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
    {"QAbstractFileIconProvider", "File", "文件"},
    {"QAbstractFileIconProvider", "%1 File", "%1 文件"},
};

}  // namespace

QString QtStockTexts::translate(const char* context, const char* sourceText, const char*, int) const {
    if (context == nullptr || sourceText == nullptr) return {};
    for (const QtStockText& entry : qtStockTextTable) {
        if (std::strcmp(entry.context, context) == 0 && std::strcmp(entry.source, sourceText) == 0) {
            return QString::fromUtf8(entry.text);
        }
    }
    return {};
}

}  // namespace qiv
