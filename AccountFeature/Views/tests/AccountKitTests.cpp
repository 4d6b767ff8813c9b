#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountAvatar.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountButtonStyle.h"
#include "AccountFeature/Views/Kit/AccountCardTitle.h"
#include "AccountFeature/Views/Kit/AccountConfirmDialog.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "AccountFeature/Views/Kit/AccountModalContainer.h"
#include "AccountFeature/Views/Kit/AccountRow.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Kit/BlockingProgressOverlay.h"
#include "AccountFeature/Views/Kit/InlineNotice.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivToast.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using AccountKitButtonKind = AccountButtonStyle::Kind;

TEST(AccountButtonStyleTest, EachKindsLookAndItsOpacityInEveryState) {
    const struct {
        const char* name;
        AccountButtonStyle style;
        AccountKitButtonKind kind;
        std::optional<double> height;
        double radius;
        QivColorToken text;
        double normal, pressed, disabled, disabledPressed;
    } rows[] = {
        {"primary 48", AccountButtonStyle::primary(48), AccountKitButtonKind::Primary, 48, 14,
         QivColors::Text::onPrimary, 1, 0.85, 0.45, 0.45},
        // The radius does not follow the height.
        {"primary 42", AccountButtonStyle::primary(42), AccountKitButtonKind::Primary, 42, 14,
         QivColors::Text::onPrimary, 1, 0.85, 0.45, 0.45},
        {"secondary 44", AccountButtonStyle::secondary(44), AccountKitButtonKind::Secondary, 44, 12,
         QivColors::Text::brand, 1, 0.8, 0.45, 0.45},
        {"danger", AccountButtonStyle::danger(), AccountKitButtonKind::Danger, 42, 12, QivColors::Text::danger, 1, 0.8,
         0.45, 0.45},
        {"link", AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::micro), AccountKitButtonKind::Link,
         std::nullopt, 0, QivColors::Brand::focus, 1, 0.7, 1, 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.style.kind, row.kind) << row.name;
        EXPECT_EQ(row.style.height, row.height) << row.name;
        EXPECT_EQ(row.style.radius, row.radius) << row.name;
        EXPECT_EQ(row.style.foreground(true), row.text) << row.name;
        EXPECT_EQ(row.style.opacity(true, false), row.normal) << row.name;
        EXPECT_EQ(row.style.opacity(true, true), row.pressed) << row.name;
        EXPECT_EQ(row.style.opacity(false, false), row.disabled) << row.name;
        EXPECT_EQ(row.style.opacity(false, true), row.disabledPressed) << row.name;
    }
    // A disabled link changes its colour only.
    const auto link = AccountButtonStyle::link(QivColors::Text::danger, QivTypography::labelMedium);
    EXPECT_EQ(link.foreground(false), QivColors::Text::tertiary);
    EXPECT_EQ(AccountButtonStyle::primary(48).foreground(false), QivColors::Text::onPrimary);
    EXPECT_EQ(AccountButtonStyle::primary(44).text, QivTypography::button);
    EXPECT_EQ(AccountButtonStyle::secondary(44).text, QivTypography::bodyMedium);
}

// What each kind is drawn on: the brand gradient, the brand tint, the danger
// tint inside a danger outline, or nothing.
TEST(AccountButtonStyleTest, EachKindsBackground) {
    const auto primary = AccountButtonStyle::primary(48);
    EXPECT_EQ(primary.gradient, QivGradients::primary());
    EXPECT_EQ(primary.fill, std::nullopt);
    EXPECT_EQ(primary.outline, std::nullopt);
    const auto secondary = AccountButtonStyle::secondary(44);
    EXPECT_EQ(secondary.gradient, std::nullopt);
    EXPECT_EQ(secondary.fill, QivColors::Background::brandTint);
    EXPECT_EQ(secondary.outline, std::nullopt);
    const auto danger = AccountButtonStyle::danger();
    EXPECT_EQ(danger.text, QivTypography::bodyMedium);
    EXPECT_EQ(danger.gradient, std::nullopt);
    EXPECT_EQ(danger.fill, QivColors::Background::dangerTint);
    EXPECT_EQ(danger.outline, QivColors::Text::danger);
    const auto link = AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium);
    EXPECT_EQ(link.text, QivTypography::labelMedium);
    EXPECT_FALSE(link.gradient || link.fill || link.outline);
    for (const AccountButtonStyle& style : {primary, secondary, danger, link}) {
        EXPECT_EQ(style.shadow, std::nullopt);
        EXPECT_FALSE(style.sidePadding.has_value());
    }
}

TEST(AccountButtonStyleTest, TheSpinnerStandsBeforeTheTextAndThePairIsCentred) {
    const QSizeF bounds(200, 48);
    const QSizeF text(40, 22);
    const auto idle = AccountButton::placeLabel(bounds, text, false);
    EXPECT_EQ(idle.text, QRectF(80, 13, 40, 22));
    EXPECT_TRUE(idle.spinner.isNull());
    const auto busy = AccountButton::placeLabel(bounds, text, true);
    // 16 + 8 + 40 = 64 wide, centred: from 68.
    EXPECT_EQ(busy.spinner, QRectF(68, 16, 16, 16));
    EXPECT_EQ(busy.text, QRectF(92, 13, 40, 22));
}

TEST(AccountTextFieldColours, BorderAndFillByState) {
    const struct {
        bool error, focused;
        QivColorToken border, fill;
    } rows[] = {
        {false, false, QivColors::Border::default_, QivColors::Background::page},
        {false, true, QivColors::Border::focus, QivColors::Background::card},
        {true, false, QivColors::Text::danger, QivColors::Background::page},
        // The error's outline stays while focused.
        {true, true, QivColors::Text::danger, QivColors::Background::card},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AccountTextField::borderColour(row.error, row.focused), row.border) << row.error << row.focused;
        EXPECT_EQ(AccountTextField::fillColour(row.focused), row.fill) << row.error << row.focused;
    }
}

// A page of the kit's pieces in one window, for the geometry checks and a look.
struct AccountKitSheet {
    QWidget window;
    QVBoxLayout* column = new QVBoxLayout(&window);
    int clicks = 0;

    AccountKitSheet() {
        window.setAutoFillBackground(true);
        QPalette colours = window.palette();
        colours.setColor(QPalette::Window, QivColors::Background::card.color());
        window.setPalette(colours);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(12);
        window.resize(460, 760);
    }

    AccountButton* button(const QString& text, AccountButtonStyle style, QBoxLayout* into = nullptr) {
        auto* b = new AccountButton(text, std::move(style), &window);
        QObject::connect(b, &QAbstractButton::clicked, [this] { ++clicks; });
        (into ? into : column)->addWidget(b, 0, b->buttonStyle().isFullWidth() ? Qt::Alignment() : Qt::AlignLeft);
        return b;
    }
};

TEST(AccountKitWindow, ButtonsStretchTakeClicksOnTheirWholeFrameAndDimWhenDisabled) {
    AccountKitSheet sheet;
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    sheet.column->addLayout(row);
    AccountButton* secondary = sheet.button(QStringLiteral("取消"), AccountButtonStyle::secondary(44), row);
    AccountButton* primary = sheet.button(QStringLiteral("绑定"), AccountButtonStyle::primary(44), row);
    AccountButton* danger = sheet.button(QStringLiteral("确认删除"), AccountButtonStyle::danger());
    AccountButton* link = sheet.button(QStringLiteral("忘记密码？"),
                                       AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium));
    AccountButton* busy = sheet.button(QStringLiteral("登录"), AccountButtonStyle::primary(48));
    busy->setBusy(true);
    AccountButton* disabled = sheet.button(QStringLiteral("重置并登录"), AccountButtonStyle::primary(48));
    disabled->setEnabled(false);
    AccountButton* disabledLink = sheet.button(
        QStringLiteral("重新发送（42）"), AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::bodyMedium));
    disabledLink->setEnabled(false);
    sheet.column->addStretch(1);
    EXPECT_FALSE(showAndGrab(sheet.window, QStringLiteral("account-kit-buttons")).isNull());

    // Two in a row share it: neither keeps its label's width.
    EXPECT_EQ(secondary->width(), primary->width());
    EXPECT_EQ(secondary->width() + 12 + primary->width(), 412);
    EXPECT_EQ(primary->height(), 44);
    EXPECT_EQ(danger->height(), 42);
    EXPECT_EQ(danger->width(), 412);
    EXPECT_EQ(busy->height(), 48);
    EXPECT_TRUE(busy->isSpinning());
    // A link is as large as its text.
    EXPECT_LT(link->width(), 100);
    EXPECT_EQ(disabled->drawnOpacity(), 0.45);
    EXPECT_EQ(disabledLink->drawnOpacity(), 1.0);

    // A click on the empty part of the background counts.
    for (AccountButton* b : {secondary, primary, danger, link}) {
        const int before = sheet.clicks;
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(sheet.clicks, before + 1) << b->text().toStdString();
    }
    const int before = sheet.clicks;
    QTest::mouseClick(disabled, Qt::LeftButton);
    QTest::mouseClick(disabledLink, Qt::LeftButton);
    EXPECT_EQ(sheet.clicks, before);
    // Pressed, the primary dims to 0.85 and the secondary to 0.8.
    QTest::mousePress(primary, Qt::LeftButton);
    EXPECT_EQ(primary->drawnOpacity(), 0.85);
    QTest::mouseRelease(primary, Qt::LeftButton);
    QTest::mousePress(secondary, Qt::LeftButton);
    EXPECT_EQ(secondary->drawnOpacity(), 0.8);
    QTest::mouseRelease(secondary, Qt::LeftButton);
}

TEST(AccountKitWindow, TextFieldsShowTheirStateAndHandTheTextBack) {
    AccountKitSheet sheet;
    std::vector<QString> edits;
    int submits = 0;
    auto* plain = new AccountTextField(QStringLiteral("请输入邮箱"), false, &sheet.window);
    plain->onEdited = [&](const QString& text) { edits.push_back(text); };
    plain->onSubmit = [&] { ++submits; };
    auto* secret = new AccountTextField(QStringLiteral("请输入密码"), true, &sheet.window);
    auto* erred = new AccountTextField(QStringLiteral("再次输入新密码"), true, &sheet.window);
    erred->setText(QStringLiteral("NewPass124"));
    erred->setError(QStringLiteral("两次输入的密码不一致"));
    auto* emptyError = new AccountTextField(QStringLiteral("请输入 6 位验证码"), false, &sheet.window);
    emptyError->setError(QString());
    auto* disabled = new AccountTextField(QStringLiteral("请输入邮箱"), false, &sheet.window);
    int accessoryClicks = 0;
    auto* accessory = new AccountButton(QStringLiteral("发送验证码"),
                                        AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::bodyMedium));
    QObject::connect(accessory, &QAbstractButton::clicked, [&] { ++accessoryClicks; });
    disabled->setTrailing(accessory);
    disabled->setInputDisabled(true);
    for (AccountTextField* field : {plain, secret, erred, emptyError, disabled}) sheet.column->addWidget(field);
    sheet.column->addStretch(1);
    EXPECT_FALSE(showAndGrab(sheet.window, QStringLiteral("account-kit-fields")).isNull());

    EXPECT_EQ(plain->boxRect().height(), 46);
    EXPECT_FALSE(plain->errorLabel()->isVisible());
    EXPECT_EQ(plain->lineEdit()->placeholderText(), QStringLiteral("请输入邮箱"));
    EXPECT_EQ(plain->lineEdit()->accessibleName(), QStringLiteral("请输入邮箱"));
    ASSERT_TRUE(erred->errorLabel()->isVisible());
    EXPECT_EQ(erred->errorLabel()->geometry().top(), erred->boxRect().bottom() + 1 + 6);
    // An empty error still takes its line.
    EXPECT_TRUE(emptyError->errorLabel()->isVisible());
    EXPECT_GE(emptyError->errorLabel()->height(), 17);

    // Secure: hidden unless revealed, the same text either way.
    EXPECT_EQ(secret->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(secret->lineEdit()->inputMethodHints() & Qt::ImhNoPredictiveText);
    secret->setText(QStringLiteral("Secret123"));
    secret->setRevealed(true);
    EXPECT_EQ(secret->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(secret->text(), QStringLiteral("Secret123"));
    EXPECT_TRUE(secret->lineEdit()->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_EQ(plain->lineEdit()->echoMode(), QLineEdit::Normal);

    // Typing is handed back; Return submits; focus follows.
    plain->lineEdit()->setFocus();
    sheet.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet.window, qiv::test::patienceMs));
    QTest::keyClicks(plain->lineEdit(), QStringLiteral("ab"));
    EXPECT_EQ(edits, (std::vector<QString>{"a", "ab"}));
    QTest::keyClick(plain->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    EXPECT_TRUE(plain->hasFocusInside());
    // The caller's same text leaves the cursor alone; a different one replaces.
    plain->lineEdit()->setCursorPosition(1);
    plain->setText(QStringLiteral("ab"));
    EXPECT_EQ(plain->lineEdit()->cursorPosition(), 1);

    // Disabled: no input, but the accessory still works.
    EXPECT_FALSE(disabled->lineEdit()->isEnabled());
    QTest::mouseClick(accessory, Qt::LeftButton);
    EXPECT_EQ(accessoryClicks, 1);
}

TEST(AccountKitWindow, ConfirmDialogAnswersKeysClicksAndTheScrim) {
    QWidget page;
    page.resize(900, 600);
    int cancels = 0;
    int confirms = 0;
    auto* dialog = new AccountConfirmDialog(
        {QStringLiteral("此操作不可恢复"), QStringLiteral("确定永久删除当前账号？"), QStringLiteral("确认删除（3）"),
         true, false},
        [&] { ++cancels; }, [&] { ++confirms; }, &page);
    auto* field = new QLineEdit(&page);
    field->setGeometry(10, 10, 100, 30);
    field->lower();
    EXPECT_FALSE(showAndGrab(page, QStringLiteral("account-kit-confirm-destructive")).isNull());
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, qiv::test::patienceMs));
    EXPECT_EQ(dialog->geometry(), page.rect());
    EXPECT_EQ(dialog->cardRect().width(), 420);
    EXPECT_EQ(dialog->cardRect().center().x(), page.rect().center().x());
    EXPECT_EQ(dialog->confirmButton()->buttonStyle().kind, AccountKitButtonKind::Danger);
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("取消"));
    EXPECT_EQ(dialog->cancelButton()->width(), dialog->confirmButton()->width());
    EXPECT_EQ(dialog->cancelButton()->height(), 42);
    // The keyboard is in the dialog, not in the field beneath.
    EXPECT_TRUE(dialog == QApplication::focusWidget() || dialog->isAncestorOf(QApplication::focusWidget()));

    // Return does nothing while the confirm is disabled; clicks neither.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(confirms, 0);
    dialog->setConfirmTitle(QStringLiteral("确认删除"));
    dialog->setConfirmEnabled(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(confirms, 1);
    // Tab stays inside the dialog.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), field);
    }
    // Typing reaches nothing beneath.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    // A click in the card is not the scrim's; one on the scrim cancels once.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->cardRect().topLeft() + QPoint(30, 10));
    EXPECT_EQ(cancels, 1);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(confirms, 1);
    EXPECT_TRUE(dialog->isVisible()) << "it never closes itself";

    auto* plainConfirm = new AccountConfirmDialog(
        {QStringLiteral("请先绑定邮箱"), QStringLiteral("当前账号未绑定邮箱，退出登录后将无法找回。"),
         QStringLiteral("去绑定")},
        [] {}, [] {}, &page);
    delete dialog;
    plainConfirm->show();
    EXPECT_EQ(plainConfirm->confirmButton()->buttonStyle(), AccountButtonStyle::primary(42));
    EXPECT_FALSE(showAndGrab(page, QStringLiteral("account-kit-confirm-primary")).isNull());
}

TEST(AccountKitWindow, AModalContainerThatMayNotBeDismissedIgnoresTheScrim) {
    QWidget page;
    page.resize(700, 500);
    int dismissals = 0;
    auto* content = new QLabel(QStringLiteral("绑定邮箱，换电脑可找回"));
    content->setFixedHeight(200);
    auto* modal = new AccountModalContainer(
        440, false, [&] { ++dismissals; }, content, &page);
    EXPECT_FALSE(showAndGrab(page, QStringLiteral("account-kit-modal")).isNull());
    EXPECT_EQ(modal->cardRect().size(), QSize(440, 200));
    QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dismissals, 0);
    modal->setDismissible(true);
    QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dismissals, 1);
    // It follows its page's size.
    page.resize(800, 560);
    EXPECT_EQ(modal->geometry(), page.rect());
    EXPECT_EQ(modal->cardRect().center().x(), page.rect().center().x());
}

TEST(AccountKitWindow, TheBlockingOverlayTakesEveryClickAndKey) {
    QWidget page;
    page.resize(900, 600);
    auto* field = new QLineEdit(&page);
    field->setGeometry(400, 280, 100, 30);
    field->setFocus();
    auto* overlay = new BlockingProgressOverlay(QStringLiteral("正在创建账号…"), &page);
    EXPECT_FALSE(showAndGrab(page, QStringLiteral("account-kit-blocking")).isNull());
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, qiv::test::patienceMs));
    EXPECT_EQ(overlay->geometry(), page.rect());
    EXPECT_EQ(overlay->cardRect().center(), page.rect().center());
    QWidget* top = page.childAt(field->geometry().center());
    EXPECT_TRUE(top == overlay || overlay->isAncestorOf(top));
    EXPECT_NE(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : overlay, QStringLiteral("x"));
    EXPECT_TRUE(field->text().isEmpty());
}

TEST(AccountKitWindow, RowsNoticesCardsToastAndAvatar) {
    AccountKitSheet sheet;
    sheet.window.resize(520, 760);
    sheet.column->setSpacing(0);
    sheet.column->addWidget(new AccountCardTitle(QStringLiteral("账号绑定"), &sheet.window));
    auto* withIcon =
        new AccountRow({QStringLiteral("lock.shield"), QivColors::Background::brandTint, QStringLiteral("登录密码"),
                        QStringLiteral("修改后不会让任何设备下线"), true},
                       new AccountButton(QStringLiteral("修改"),
                                         AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium)),
                       &sheet.window);
    const QString longDetail = QStringLiteral("macOS 14.5 · Qiv 浏览器 1.2.3 · 最近活跃 2024-03-01 09:30 · ") +
                               QString(40, QLatin1Char('x')) + QStringLiteral(" · 结尾");
    auto* bare = new AccountRow({std::nullopt, {}, QStringLiteral("邮箱"), longDetail, false}, nullptr, &sheet.window);
    auto* titleOnly =
        new AccountRow({std::nullopt, {}, QStringLiteral("当前登录设备"), std::nullopt, false}, nullptr, &sheet.window);
    sheet.column->addWidget(withIcon);
    sheet.column->addWidget(bare);
    sheet.column->addWidget(titleOnly);
    auto* warning = new InlineNotice(AccountStrings::switchAccountWarning(), false, &sheet.window);
    auto* error = new InlineNotice(QStringLiteral("网络连接失败，请检查网络后重试"), true, &sheet.window);
    sheet.column->addWidget(warning);
    sheet.column->addSpacing(8);
    sheet.column->addWidget(error);
    sheet.column->addSpacing(8);
    auto* toast = new QivToast(QStringLiteral("登录成功"), QivToastStyle::notice(), &sheet.window);
    sheet.column->addWidget(toast, 0, Qt::AlignHCenter);
    auto* avatar = new AccountAvatar(AccountMetrics::profileAvatarSize, false, &sheet.window);
    sheet.column->addWidget(avatar, 0, Qt::AlignHCenter);
    sheet.column->addStretch(1);
    EXPECT_FALSE(showAndGrab(sheet.window, QStringLiteral("account-kit-rows")).isNull());

    EXPECT_GE(withIcon->height(), 66);
    EXPECT_EQ(withIcon->iconRect().size(), QSize(36, 36));
    EXPECT_EQ(withIcon->titleLabel()->x(), 36 + 12);
    EXPECT_TRUE(bare->iconRect().isNull());
    EXPECT_EQ(bare->titleLabel()->x(), 0);
    // A long detail is cut in the middle, on one line.
    EXPECT_TRUE(bare->detailLabel()->text().contains(QStringLiteral("…")));
    EXPECT_TRUE(bare->detailLabel()->text().startsWith(QStringLiteral("macOS")));
    EXPECT_TRUE(bare->detailLabel()->text().endsWith(QStringLiteral("结尾")));
    EXPECT_EQ(titleOnly->height(), 66);
    EXPECT_EQ(titleOnly->detailLabel(), nullptr);
    // Notices span the width, their text at the leading edge, wrapping.
    EXPECT_EQ(warning->width(), 472);
    EXPECT_EQ(warning->label()->x(), 12);
    EXPECT_FALSE(warning->isError());
    EXPECT_TRUE(error->isError());
    EXPECT_EQ(toast->height(), 40);
    EXPECT_DOUBLE_EQ(avatar->glyphSize(), 30.24);
    EXPECT_EQ(avatar->size(), QSize(72, 72));
}

}  // namespace
}  // namespace qiv
