#include "DesignKit/Views/QivBreakingLabel.h"
#include "QivBrowser/Lifecycle/AppDelegate.h"
#include "QivBrowser/Lifecycle/QtStockTexts.h"

#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace qiv {
namespace {

// The menu's texts without their shortcuts ("撤销\tCtrl+Z") and separators.
QStringList qtStockTextsMenuTexts(QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator()) texts << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    return texts;
}

TEST(QtStockTexts, TheLaunchOptionsTurnQtsOwnButtonsAndMenusChinese) {
    AppDelegate delegate;
    delegate.willFinishLaunching();

    // The refusal to quit shows the platform's single button.
    QMessageBox refusal(QMessageBox::Warning, QStringLiteral("暂时无法退出"), QStringLiteral("暂时无法退出"),
                        QMessageBox::Ok);
    refusal.setInformativeText(QStringLiteral("VPN 断开尚未确认，请重试。"));
    EXPECT_EQ(refusal.button(QMessageBox::Ok)->text(), QStringLiteral("好"));
    showAndGrab(refusal, QStringLiteral("QtStockTexts-refusal"));

    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } buttons[] = {{QMessageBox::Cancel, "取消"}, {QMessageBox::Save, "保存"},  {QMessageBox::Yes, "是"},
                   {QMessageBox::No, "否"},       {QMessageBox::Close, "关闭"}, {QMessageBox::Discard, "放弃"}};
    QMessageBox box;
    for (const auto& [button, text] : buttons) {
        box.setStandardButtons(button);
        EXPECT_EQ(box.button(button)->text(), QString::fromUtf8(text)) << text;
    }

    const QStringList editMenu = {QStringLiteral("撤销"), QStringLiteral("重做"), QStringLiteral("剪切"),
                                  QStringLiteral("复制"), QStringLiteral("粘贴"), QStringLiteral("删除"),
                                  QStringLiteral("全选")};
    QLineEdit field;
    const std::unique_ptr<QMenu> fieldMenu(field.createStandardContextMenu());
    EXPECT_EQ(qtStockTextsMenuTexts(*fieldMenu), editMenu);
    QPlainTextEdit area;
    const std::unique_ptr<QMenu> areaMenu(area.createStandardContextMenu());
    EXPECT_EQ(qtStockTextsMenuTexts(*areaMenu), editMenu);
    showAndGrab(*fieldMenu, QStringLiteral("QtStockTexts-edit-menu"));

    // The breaking label's own menu takes the same words as a selectable label's.
    QivBreakingLabel label(QStringLiteral("可以选择的回答文字"));
    label.resize(240, 40);
    showAndGrab(label, QStringLiteral("QtStockTexts-breaking-label"));
    QTest::keyClick(&label, Qt::Key_A, Qt::ControlModifier);
    QContextMenuEvent asked(QContextMenuEvent::Mouse, QPoint(10, 10), label.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&label, &asked);
    auto* labelMenu = label.findChild<QMenu*>();
    ASSERT_NE(labelMenu, nullptr);
    EXPECT_EQ(qtStockTextsMenuTexts(*labelMenu), (QStringList{QStringLiteral("复制"), QStringLiteral("全选")}));
    showAndGrab(*labelMenu, QStringLiteral("QtStockTexts-breaking-label-menu"));
    labelMenu->close();
}

// Qt's own translations give what our few words do not, without their access keys.
TEST(QtStockTexts, QtsTranslationsGiveTheRestWithoutAccessKeys) {
    const QtStockTexts texts;
    ASSERT_TRUE(texts.hasQtTranslations()) << "Qt's Chinese translations are missing (scripts/install-deps installs "
                                              "qt6-translations-l10n)";
    const struct {
        const char* context;
        const char* source;
        const char* text;
    } rows[] = {
        // Ours, where Qt's say it otherwise or not at all.
        {"QPlatformTheme", "OK", "好"},
        {"QLineEdit", "&Undo", "撤销"},
        {"RenderViewContextMenuQt", "Open link in new tab", "在新标签页中打开链接"},
        {"QAbstractFileIconProvider", "Folder", "文件夹"},
        // Qt's, from qtbase and qtwebengine.
        {"QMessageBox", "Show Details...", "显示详情..."},
        {"QFileSystemModel", "Date Modified", "修改日期"},
        {"RenderViewContextMenuQt", "Reload", "重新加载"},
        {"RenderViewContextMenuQt", "Save page", "保存页面"},
        // Qt's, without "(&Y)" and its kind.
        {"QPlatformTheme", "&Yes", "是"},
        {"QLineEdit", "&Copy", "复制"},
        {"QWidgetTextControl", "Copy &Link Location", "复制链接地址"},
        {"QFileDialog", "Show &hidden files", "显示隐藏文件"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(texts.translate(row.context, row.source), QString::fromUtf8(row.text)) << row.source;
    }
}

TEST(QtStockTexts, WithoutQtsTranslationsOnlyOurOwnWordsApply) {
    const test::TemporaryFolder empty;
    const QtStockTexts texts(QString::fromStdString(empty.path().string()));
    EXPECT_FALSE(texts.hasQtTranslations());
    EXPECT_EQ(texts.translate("QPlatformTheme", "OK"), QStringLiteral("好"));
    EXPECT_TRUE(texts.translate("QPlatformTheme", "Cancel").isEmpty());
    EXPECT_TRUE(texts.translate("QLineEdit", "&Copy").isEmpty());
}

TEST(QtStockTexts, TheSaveDialogSpeaksChinese) {
    QtStockTexts texts;
    QCoreApplication::installTranslator(&texts);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setMimeTypeFilters({QStringLiteral("image/png")});
    dialog.selectFile(QStringLiteral("Qiv 浏览器邀请二维码.png"));
    const struct {
        const char* label;
        const char* text;
    } labels[] = {{"lookInLabel", "查找范围："}, {"fileNameLabel", "文件名："}, {"fileTypeLabel", "文件类型："}};
    for (const auto& [name, text] : labels) {
        auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QString::fromUtf8(text)) << name;
    }
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QStringList buttonTexts;
    for (QAbstractButton* button : buttons->buttons()) buttonTexts << button->text();
    EXPECT_TRUE(buttonTexts.contains(QStringLiteral("保存"))) << buttonTexts.join(u',').toStdString();
    EXPECT_TRUE(buttonTexts.contains(QStringLiteral("取消"))) << buttonTexts.join(u',').toStdString();
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    EXPECT_EQ(tree->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("大小"));
    showAndGrab(dialog, QStringLiteral("QtStockTexts-save-dialog"));
    QCoreApplication::removeTranslator(&texts);
}

TEST(QtStockTexts, WhatTheTableDoesNotKnowStaysAsQtWroteIt) {
    const QtStockTexts texts;
    EXPECT_EQ(texts.translate("QPlatformTheme", "OK"), QStringLiteral("好"));
    EXPECT_TRUE(texts.translate("QPlatformTheme", "Not a Qt text").isEmpty());
    EXPECT_TRUE(texts.translate("SomeOtherContext", "OK").isEmpty());
    EXPECT_TRUE(texts.translate(nullptr, "OK").isEmpty());
}

}  // namespace
}  // namespace qiv
