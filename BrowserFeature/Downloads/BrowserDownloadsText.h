#pragma once

#include <string_view>

// The texts of the downloads page, its entries and the storage card, in one
// place. The file manager's texts are Linux's own words for it.
namespace qiv::BrowserDownloadsText {

inline constexpr std::string_view pageTitle = "下载内容";
inline constexpr std::string_view searchPlaceholder = "搜索下载内容";
inline constexpr std::string_view openFolder = "在文件管理器中打开";
inline constexpr std::string_view clearAll = "清除全部";
inline constexpr std::string_view running = "正在下载 · ";
inline constexpr std::string_view incognitoNote = "关闭无痕窗口会清除这里的下载记录，已下载的文件会保留";

inline constexpr std::string_view noMatch = "没有找到相关内容";
inline constexpr std::string_view noDownloads = "暂无下载文件";
inline constexpr std::string_view emptyHint = "在网页中点击下载链接即可保存";
inline constexpr std::string_view otherKindHint = "试试其他分类，或在网页中下载文件";

inline constexpr std::string_view open = "打开";
inline constexpr std::string_view reveal = "在文件管理器中显示";
inline constexpr std::string_view copyLink = "拷贝下载链接";
inline constexpr std::string_view removeRecord = "删除记录";
inline constexpr std::string_view deleteFile = "删除文件…";
inline constexpr std::string_view linkCopied = "链接已复制";
// Followed by the folder's path: without a file manager the user opens it by hand.
inline constexpr std::string_view noFileManager = "未找到文件管理器，请手动打开：";

inline constexpr std::string_view pause = "暂停";
inline constexpr std::string_view resume = "继续";
inline constexpr std::string_view cancel = "取消";
inline constexpr std::string_view retry = "重试";
inline constexpr std::string_view paused = "已暂停";
inline constexpr std::string_view fileGone = "文件已删除";

inline constexpr std::string_view clearTitle = "清除全部下载记录？";
inline constexpr std::string_view clearMessage = "只清除列表中的记录，已下载的文件会保留；正在下载的任务不受影响。";
inline constexpr std::string_view clearAction = "清除";
inline constexpr std::string_view deleteTitle = "删除文件？";
inline constexpr std::string_view deleteAction = "删除";

inline constexpr std::string_view storageTitle = "下载位置";
inline constexpr std::string_view changeFolder = "更改位置";
inline constexpr std::string_view used = "已用 ";
inline constexpr std::string_view free = "磁盘剩余 ";
inline constexpr std::string_view chooserPrompt = "选择";
inline constexpr std::string_view chooserMessage = "选择下载文件的保存位置";

}  // namespace qiv::BrowserDownloadsText
