#include "QivBrowser/Lifecycle/QtStockTexts.h"

#include "CoreKit/Log.h"

#include <QtCore/QLibraryInfo>
#include <QtCore/QRegularExpression>

#include <cstring>

namespace qiv {
namespace {

struct QtStockText {
    const char* context;
    const char* source;
    const char* text;
};

// Qt 6's source texts, mnemonics included, so that they match exactly. Only
// where Qt's translations lack the text or word it otherwise than we do.
constexpr QtStockText qtStockTextTable[] = {
    // The platform's single button, as the quit refusal and our own alerts say it ("确定" in Qt's).
    {"QPlatformTheme", "OK", "好"},
    // "丢弃" in Qt's.
    {"QPlatformTheme", "Discard", "放弃"},
    // "撤消" in Qt's; the window's edit menu and the shortcut settings say "撤销".
    {"QLineEdit", "&Undo", "撤销"},
    {"QWidgetTextControl", "&Undo", "撤销"},
    // "文件名称" in Qt's; the common word, as the dialog has always said it.
    {"QFileDialog", "File &name:", "文件名："},
    // A file's size, not its volume ("体积" in Qt's).
    {"QFileSystemModel", "Size", "大小"},
    // Tabs are "标签页" throughout ("页签" in Qt's).
    {"RenderViewContextMenuQt", "Open link in new tab", "在新标签页中打开链接"},
    // Missing from Qt's: the file dialog's type column.
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
    {"QAbstractFileIconProvider", "File", "文件"},
    {"QAbstractFileIconProvider", "%1 File", "%1 文件"},
};

// "复制(&C)" -> "复制", "文件名称(&N)：" -> "文件名称：".
QString withoutAccessKey(QString text) {
    static const QRegularExpression accessKey(QStringLiteral("\\(&[^&\\s]\\)"));
    return text.remove(accessKey);
}

void loadQtTranslation(QTranslator& translator, const QString& name, const QString& folder) {
    if (translator.load(name + QStringLiteral("_zh_CN"), folder)) return;
    qCWarning(Log::app()).noquote() << QStringLiteral("未找到 Qt 的中文翻译 %1（%2），Qt 自带的部分文字将显示为英文")
                                           .arg(name + QStringLiteral("_zh_CN.qm"), folder);
}

}  // namespace

QtStockTexts::QtStockTexts(QString folder, QObject* parent)
    : QTranslator(parent), folder_(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder) {}

void QtStockTexts::load() const {
    std::call_once(loaded_, [this] {
        loadQtTranslation(qtBase_, QStringLiteral("qtbase"), folder_);
        loadQtTranslation(qtWebEngine_, QStringLiteral("qtwebengine"), folder_);
    });
}

bool QtStockTexts::hasQtTranslations() const {
    load();
    return !qtBase_.isEmpty() && !qtWebEngine_.isEmpty();
}

QString QtStockTexts::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const {
    if (context == nullptr || sourceText == nullptr) return {};
    for (const QtStockText& entry : qtStockTextTable) {
        if (std::strcmp(entry.context, context) == 0 && std::strcmp(entry.source, sourceText) == 0) {
            return QString::fromUtf8(entry.text);
        }
    }
    load();
    for (const QTranslator* translator : {&qtBase_, &qtWebEngine_}) {
        const QString text = translator->translate(context, sourceText, disambiguation, n);
        if (!text.isEmpty()) return withoutAccessKey(text);
    }
    return {};
}

}  // namespace qiv
