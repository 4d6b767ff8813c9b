#include "QivBrowser/Lifecycle/AppDelegate.h"
#include "QivBrowser/Lifecycle/QtStockTexts.h"

#include "TestSupport/Gui/Screenshot.h"

#include <QtWidgets/QAbstractButton>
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
    } buttons[] = {{QMessageBox::Cancel, "取消"}, {QMessageBox::Save, "保存"}, {QMessageBox::Yes, "是"},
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
