#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Kit/BrowserModalContainer.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "DesignKit/Tokens/QivColors.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace qiv {
namespace {

QColor pixel(QWidget& widget, QPointF at) {
    const QImage image = widget.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
}

TEST(BrowserPaletteTest, TheTwoSetsSlotBySlot) {
    using P = BrowserPalette;
    namespace Bg = QivColors::Background;
    namespace Dark = QivColors::DarkIncognito;
    const struct {
        const char* slot;
        QivColorToken P::*field;
        QivColorToken light;
        QivColorToken incognito;
    } rows[] = {
        {"chromeBackground", &P::chromeBackground, Bg::page, Dark::page},
        {"cardBorder", &P::cardBorder, QivColors::Border::default_, QivColors::Border::onDark},
        {"tabStripBackground", &P::tabStripBackground, Bg::muted, Dark::page},
        {"activeTabBackground", &P::activeTabBackground, Bg::card, Dark::toolbar},
        {"hoverBackground", &P::hoverBackground, Bg::brandTint, Dark::surface},
        {"toolbarBackground", &P::toolbarBackground, Bg::card, Dark::toolbar},
        {"buttonHoverBackground", &P::buttonHoverBackground, Bg::page, Dark::surface},
        {"omniboxBackground", &P::omniboxBackground, Bg::page, Dark::page},
        {"contentBackground", &P::contentBackground, Bg::card, Dark::page},
        {"panelBackground", &P::panelBackground, Bg::card, Dark::card},
        {"subtleBackground", &P::subtleBackground, Bg::page, Dark::surface},
        {"divider", &P::divider, QivColors::Border::default_, QivColors::Border::onDark},
        {"textPrimary", &P::textPrimary, QivColors::Text::primary, Dark::textPrimary},
        {"textSecondary", &P::textSecondary, QivColors::Text::secondary, Dark::textBody},
        {"textTertiary", &P::textTertiary, QivColors::Text::tertiary, Dark::textSecondary},
        {"icon", &P::icon, QivColors::Icon::secondary, Dark::toolbarIcon},
        {"iconTertiary", &P::iconTertiary, QivColors::Icon::tertiary, Dark::placeholder},
        {"iconDisabled", &P::iconDisabled, QivColors::Border::strong, Dark::toolbarIconDisabled},
        {"accent", &P::accent, QivColors::Text::brand, Dark::infoIcon},
        {"faviconTileBackground", &P::faviconTileBackground, Bg::brandTintStrong, Dark::surface},
        {"badgeBackground", &P::badgeBackground, Bg::brandTint, Dark::surface},
        {"vpnChipBackground", &P::vpnChipBackground, Bg::successTint, Dark::successCardBg},
        {"vpnChipText", &P::vpnChipText, QivColors::Text::success, Dark::successText},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(P::light().*row.field, row.light) << row.slot;
        EXPECT_EQ(P::incognito().*row.field, row.incognito) << row.slot;
    }
    // The hex values the tokens stand for, for the slots whose token is easy to mistake.
    EXPECT_EQ(P::light().iconDisabled.hex(), "#CFDDF0");
    EXPECT_EQ(P::incognito().accent.hex(), "#7ADCFF");
    EXPECT_EQ(P::incognito().vpnChipBackground.hex(), "#1FBF751F");
    EXPECT_FALSE(P::light().isDark);
    EXPECT_TRUE(P::incognito().isDark);
}

TEST(BrowserPaletteTest, ScopeChoosesTheSetAndEqualityCoversEverySlot) {
    EXPECT_EQ(BrowserPalette::forScope(BrowserScope::Incognito), BrowserPalette::incognito());
    EXPECT_EQ(BrowserPalette::forScope(BrowserScope::Normal), BrowserPalette::light());
    EXPECT_NE(BrowserPalette::light(), BrowserPalette::incognito());
    BrowserPalette copy = BrowserPalette::light();
    copy.accent = QivColors::Status::danger;
    EXPECT_NE(copy, BrowserPalette::light());
    copy.accent = BrowserPalette::light().accent;
    EXPECT_EQ(copy, BrowserPalette::light());
    copy.isDark = true;
    EXPECT_NE(copy, BrowserPalette::light());
}

struct ModalPage {
    QWidget page;
    QPushButton* beneath = new QPushButton(QStringLiteral("下面"), &page);
    int dismissed = 0;
    int clickedBeneath = 0;
    QLineEdit* field = nullptr;
    BrowserModalContainer* modal = nullptr;

    explicit ModalPage(const BrowserPalette& palette) {
        page.resize(800, 600);
        beneath->setGeometry(10, 10, 120, 40);
        QObject::connect(beneath, &QPushButton::clicked, [this] { ++clickedBeneath; });
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        field = new QLineEdit;
        column->addWidget(field);
        content->setFixedHeight(72);
        modal = new BrowserModalContainer(
            420, [this] { ++dismissed; }, content, palette, &page);
    }
};

TEST(BrowserModalContainerTest, TheScrimDismissesOnceBlocksWhatIsBeneathAndTheCardNot) {
    ModalPage page(BrowserPalette::light());
    EXPECT_FALSE(showAndGrab(page.page, QStringLiteral("browser-modal-light")).isNull());
    // The card holds the content with 24 on every side.
    EXPECT_EQ(page.modal->cardRect(), QRect(190, 240, 420, 72 + 48));
    const QRect card = page.modal->cardRect();
    for (const QPoint inside : {card.center(), card.topLeft() + QPoint(30, 4), card.bottomRight() - QPoint(4, 4)}) {
        QTest::mouseClick(page.modal, Qt::LeftButton, {}, inside);
    }
    EXPECT_EQ(page.dismissed, 0);
    // The button beneath lies under the scrim: the click dismisses and never reaches it.
    QTest::mouseClick(page.modal, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(page.dismissed, 1);
    EXPECT_EQ(page.clickedBeneath, 0);
    EXPECT_EQ(page.page.childAt(QPoint(30, 30)), page.modal);
}

TEST(BrowserModalContainerTest, EscapeInAFieldOfTheCardDismisses) {
    ModalPage page(BrowserPalette::light());
    showAndGrab(page.page, QStringLiteral("browser-modal-escape"));
    page.field->setFocus();
    QTest::keyClick(page.field, Qt::Key_A);
    QTest::keyClick(page.field, Qt::Key_Escape);
    EXPECT_EQ(page.dismissed, 1);
    EXPECT_EQ(page.field->text(), "a");
}

TEST(BrowserModalContainerTest, TheOutlineShowsOnlyInTheDarkSet) {
    ModalPage light(BrowserPalette::light());
    ModalPage dark(BrowserPalette::incognito());
    EXPECT_EQ(light.modal->outlineWidth(), 0);
    EXPECT_EQ(dark.modal->outlineWidth(), 1);
    showAndGrab(light.page, QStringLiteral("browser-modal-light-edge"));
    EXPECT_FALSE(showAndGrab(dark.page, QStringLiteral("browser-modal-incognito")).isNull());
    // Halfway down the left edge: the outline's pixel against the panel's.
    const QRect card = dark.modal->cardRect();
    const QPointF edge(card.left() + 0.5, card.center().y());
    const QPointF inside(card.left() + 8, card.center().y());
    EXPECT_TRUE(colorsClose(pixel(light.page, edge), pixel(light.page, inside), 2));
    EXPECT_FALSE(colorsClose(pixel(dark.page, edge), pixel(dark.page, inside), 2));
    EXPECT_TRUE(colorsClose(pixel(dark.page, inside), QivColors::DarkIncognito::card.color(), 2));
}

TEST(BrowserDialogButtonTest, FillAndTextByRoleAndPalette) {
    using Role = BrowserDialogButton::Role;
    namespace Dark = QivColors::DarkIncognito;
    const struct {
        Role role;
        const BrowserPalette* palette;
        QivColorToken fill;
        QivColorToken text;
    } rows[] = {
        {Role::Primary, &BrowserPalette::light(), QivColors::Brand::primary, QivColors::Text::onPrimary},
        {Role::Primary, &BrowserPalette::incognito(), QivColors::Brand::primary, QivColors::Text::onPrimary},
        {Role::Secondary, &BrowserPalette::light(), QivColors::Background::page, QivColors::Text::primary},
        {Role::Secondary, &BrowserPalette::incognito(), Dark::surface, Dark::textPrimary},
        {Role::Destructive, &BrowserPalette::light(), QivColors::Status::danger, QivColors::Text::onPrimary},
        {Role::Destructive, &BrowserPalette::incognito(), QivColors::Status::danger, QivColors::Text::onPrimary},
    };
    for (const auto& row : rows) {
        const BrowserDialogButton button(QStringLiteral("保存"), row.role, true, {}, *row.palette);
        EXPECT_EQ(button.fill(), row.fill) << int(row.role) << row.palette->isDark;
        EXPECT_EQ(button.textColour(), row.text) << int(row.role) << row.palette->isDark;
    }
    BrowserDialogButton secondary(QStringLiteral("取消"), Role::Secondary, true, {}, BrowserPalette::incognito());
    showAndGrab(secondary, QStringLiteral("browser-dialog-button-secondary-incognito"));
    EXPECT_TRUE(colorsClose(pixel(secondary, QPointF(secondary.width() / 2.0, 4)), Dark::surface.color(), 2));
}

TEST(BrowserDialogButtonTest, AtLeast88WideAndExactly36High) {
    const BrowserDialogButton shortTitle(QStringLiteral("好"), BrowserDialogButton::Role::Primary, true, {},
                                         BrowserPalette::light());
    EXPECT_EQ(shortTitle.sizeHint(), QSize(88, 36));
    const BrowserDialogButton longTitle(QStringLiteral("清除所选时间范围内的全部数据"),
                                        BrowserDialogButton::Role::Destructive, true, {}, BrowserPalette::light());
    EXPECT_GT(longTitle.sizeHint().width(), 88 + 100);
    EXPECT_EQ(longTitle.sizeHint().height(), 36);
}

TEST(BrowserDialogButtonTest, DisabledIsFaintAndDoesNothingUntilEnabledAgain) {
    int ran = 0;
    BrowserDialogButton button(
        QStringLiteral("保存"), BrowserDialogButton::Role::Primary, false, [&] { ++ran; }, BrowserPalette::light());
    button.setKey(BrowserDialogButton::Key::Default);
    showAndGrab(button, QStringLiteral("browser-dialog-button-disabled"));
    EXPECT_EQ(button.opacity(), 0.45);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(ran, 0);
    button.setEnabled(true);
    EXPECT_EQ(button.opacity(), 1.0);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(ran, 1);
    // Only the capsule takes the click, not the square corner around it.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(ran, 1);
}

TEST(BrowserDialogButtonTest, TheDefaultAndCancelKeysPressTheirButtonsAndAreNamed) {
    ModalPage page(BrowserPalette::light());
    int saved = 0;
    int cancelled = 0;
    auto* row = new QHBoxLayout;
    auto* cancel = new BrowserDialogButton(
        QStringLiteral("取消"), BrowserDialogButton::Role::Secondary, true, [&] { ++cancelled; },
        BrowserPalette::light());
    auto* save = new BrowserDialogButton(
        QStringLiteral("保存"), BrowserDialogButton::Role::Primary, true, [&] { ++saved; }, BrowserPalette::light());
    cancel->setKey(BrowserDialogButton::Key::Cancel);
    save->setKey(BrowserDialogButton::Key::Default);
    row->addWidget(cancel);
    row->addStretch();
    row->addWidget(save);
    static_cast<QVBoxLayout*>(page.modal->content()->layout())->addLayout(row);
    page.modal->content()->setFixedHeight(100);
    EXPECT_FALSE(showAndGrab(page.page, QStringLiteral("browser-modal-buttons")).isNull());
    page.page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.page, qiv::test::patienceMs));
    page.field->setFocus();
    QTest::keyClick(page.field, Qt::Key_Return);
    QTest::keyClick(page.field, Qt::Key_Enter);
    EXPECT_EQ(saved, 2);
    // The cancel button takes Escape; the container's own Escape does not run as well.
    QTest::keyClick(page.field, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(page.dismissed, 0);
    EXPECT_EQ(save->keyLabel(), "Return");
    EXPECT_EQ(cancel->keyLabel(), "Esc");
    EXPECT_EQ(save->toolTip(), "保存（Return）");
    EXPECT_EQ(cancel->toolTip(), "取消（Esc）");
}

}  // namespace
}  // namespace qiv
