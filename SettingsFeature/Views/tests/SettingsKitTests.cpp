#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Views/Kit/HotkeyKeyCap.h"
#include "SettingsFeature/Views/Kit/PageStateView.h"
#include "SettingsFeature/Views/Kit/PlaceholderTextField.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsGroupCard.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"
#include "SettingsFeature/Views/Kit/SettingsRow.h"
#include "SettingsFeature/Views/Kit/SettingsSelect.h"
#include "SettingsFeature/Views/Kit/SettingsTextField.h"
#include "SettingsFeature/Views/Kit/SettingsToggle.h"
#include "SettingsFeature/Views/Kit/StatusText.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtGui/QInputMethodEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qiv {
namespace {

void settingsKitSettle() {
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The widget drawn on white, at one device pixel per point.
QImage settingsKitRender(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

QColor settingsKitBlend(QColor over, double opacity) {
    const auto mix = [opacity](int channel) { return int(std::lround(channel * opacity + 255 * (1 - opacity))); };
    return QColor(mix(over.red()), mix(over.green()), mix(over.blue()));
}

TEST(SettingsMetricsTest, EveryConstantReadsItsValue) {
    namespace M = SettingsMetrics;
    EXPECT_EQ((std::vector<double>{M::pageCardRadius, M::aboutIconSize, M::columnSpacing, M::qrCardWidth,
                                   M::groupRadius, M::messageListWidth, M::navWidth, M::navRadius, M::navInset,
                                   M::navRowHeight, M::navRowRadius, M::navRowSpacing, M::navTextLeading,
                                   M::groupPadding, M::groupTitleTop, M::rowHeight, M::groupSpacing,
                                   M::selectHeight, M::keyRowHeight, M::keyCapHeight, M::keyCapRadius,
                                   M::keyCapSpacing, M::chatWidth, M::modalWidth}),
              (std::vector<double>{24, 96, 20, 400, 20, 400, 200, 20, 10, 40, 10, 2, 14, 20, 16, 64, 16, 34, 56, 28, 7,
                                   6, 380, 440}));
    EXPECT_EQ(M::toggleSize, QSizeF(42, 24));
}

// A card of three rows: no line over the first, a 1-point line over each
// later one across the card's inner width; a long subtitle wraps and makes
// its row taller, its control still centred; the texts keep 44 points from
// the control.
TEST(SettingsGroupCardTest, DividersBetweenRowsAndAWrappingSubtitle) {
    QWidget host;
    auto* stack = new QVBoxLayout(&host);
    stack->setContentsMargins(10, 10, 10, 24);
    auto* card = new SettingsGroupCard(QStringLiteral("连接"), &host);
    auto* plain = new SettingsRow(QStringLiteral("登录时打开"), std::nullopt, false, SettingsMetrics::rowHeight,
                                  new SettingsToggle(QStringLiteral("登录时打开"), {}));
    auto* status = new StatusText(QStringLiteral("始终可用"), QivColors::Text::secondary);
    auto* wrapped = new SettingsRow(
        QStringLiteral("局域网访问"),
        QStringLiteral("连接时本地网络设备（打印机、NAS 等）照常可用；这一行的说明故意写得很长很长，"
                       "好让它在窄的卡片里折成好几行，行也随之变高而不裁掉文字。"),
        true, SettingsMetrics::rowHeight, status);
    auto* wide = new SettingsRow(QStringLiteral("关闭窗口时"), std::nullopt, true, 58,
                                 new SettingsButton(QStringLiteral("一个相当宽的按钮标题"),
                                                    SettingsButtonStyle::tint(34, 10)));
    for (SettingsRow* row : {plain, wrapped, wide}) card->addRow(row);
    stack->addWidget(card);
    stack->addStretch(1);
    host.resize(420, 380);
    const QImage shot = showAndGrab(host, QStringLiteral("settings-kit-group-card"));
    ASSERT_FALSE(shot.isNull());

    EXPECT_EQ(plain->height(), 64);
    EXPECT_GT(wrapped->height(), 64);
    EXPECT_EQ(wide->height(), 58);
    EXPECT_NEAR(QRectF(status->geometry()).center().y(), wrapped->height() / 2.0, 1);
    EXPECT_GE(wide->trailing()->x() - (wide->titleLabel()->x() + wide->titleLabel()->sizeHint().width()), 44);
    // The row spans the card between its paddings.
    EXPECT_EQ(plain->width(), card->width() - 40);
    EXPECT_EQ(card->title(), QStringLiteral("连接"));

    const QImage image = settingsKitRender(*card);
    const QColor divider = QivColors::Border::divider.color();
    const auto lineAt = [&](SettingsRow* row, int x) {
        return colorsClose(image.pixelColor(row->x() + x, row->y()), divider, 2);
    };
    EXPECT_FALSE(lineAt(plain, 5));
    EXPECT_TRUE(lineAt(wrapped, 0));
    EXPECT_TRUE(lineAt(wrapped, wrapped->width() - 1));
    EXPECT_TRUE(lineAt(wide, wide->width() / 2));
    EXPECT_FALSE(colorsClose(image.pixelColor(wrapped->x() - 2, wrapped->y()), divider, 2)) << "padding to padding";
}

TEST(StatusTextTest, ALongStateStaysOnOneLineCut) {
    StatusText text(QStringLiteral("连接后生效，这是一段放不下的很长很长的状态说明"), QivColors::Text::tertiary);
    text.resize(80, text.sizeHint().height());
    EXPECT_TRUE(text.shownText().endsWith(QStringLiteral("…")));
    EXPECT_LT(text.shownText().size(), text.text().size());
    text.resize(text.sizeHint());
    EXPECT_EQ(text.shownText(), text.text());
}

// Only the capsule takes clicks; a click asks for the opposite value and
// changes nothing by itself; a disabled switch is drawn at 0.45 and calls nothing.
TEST(SettingsToggleTest, ClicksOnTheCapsuleAskAndOnlyTheOwnerMovesIt) {
    std::vector<bool> asked;
    SettingsToggle toggle(QStringLiteral("启动后自动连接"), [&](bool on) { asked.push_back(on); });
    toggle.show(false, true);
    showAndGrab(toggle, QStringLiteral("settings-kit-toggle-off"));
    const QRectF track = toggle.track();
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, track.center().toPoint());
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_FALSE(toggle.isChecked()) << "the owner did not change";
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, (track.topLeft() + QPointF(1, 1)).toPoint());
    EXPECT_EQ(asked.size(), 1u) << "a corner outside the capsule";

    toggle.show(true, true);
    showAndGrab(toggle, QStringLiteral("settings-kit-toggle-on"));
    EXPECT_EQ(toggle.accessibleDescription(), QStringLiteral("开"));
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, track.center().toPoint());
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));

    const QImage enabled = settingsKitRender(toggle);
    toggle.show(true, false);
    showAndGrab(toggle, QStringLiteral("settings-kit-toggle-disabled"));
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, track.center().toPoint());
    EXPECT_EQ(asked.size(), 2u);
    const QImage disabled = settingsKitRender(toggle);
    const QPoint onTrack = (track.topLeft() + QPointF(6, track.height() / 2)).toPoint();
    EXPECT_TRUE(colorsClose(disabled.pixelColor(onTrack), settingsKitBlend(enabled.pixelColor(onTrack), 0.45), 3));
}

// The select's menu opens at the pointer with the checked option under it,
// or its top-left corner there with none checked; picking runs onSelect
// once, Escape runs nothing.
TEST(SettingsSelectTest, TheMenuOpensAtThePointerWithTheChoiceUnderIt) {
    std::vector<int> picked;
    SettingsSelect select(QStringLiteral("关闭窗口时"), {QStringLiteral("保留在系统托盘"), QStringLiteral("退出应用")}, 1,
                          [&](int index) { picked.push_back(index); });
    showAndGrab(select, QStringLiteral("settings-kit-select"));
    EXPECT_EQ(select.height(), 34);
    const QFontMetricsF metrics(QivTypography::labelMedium.font());
    const double titleWidth = metrics.horizontalAdvance(QStringLiteral("退出应用"));
    EXPECT_GT(select.width(), titleWidth + 26 + 10);

    QTest::mouseClick(&select, Qt::LeftButton);
    QMenu* menu = select.openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, qiv::test::patienceMs));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    QTest::keyClick(menu, Qt::Key_Escape);
    settingsKitSettle();
    EXPECT_TRUE(picked.empty());

    const QPoint pointer(300, 300);
    QMenu* placed = SettingsMenuPopup::show({{QStringLiteral("甲"), false, {}},
                                             {QStringLiteral("乙"), true, [&] { picked.push_back(7); }},
                                             {QStringLiteral("丙"), true, {}}},
                                            pointer);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(placed, qiv::test::patienceMs));
    const QRect under = placed->actionGeometry(placed->actions()[1]).translated(placed->pos());
    EXPECT_TRUE(under.adjusted(-2, -2, 2, 2).contains(pointer)) << "the first checked item lies under the pointer";
    placed->actions()[1]->trigger();
    EXPECT_EQ(picked, std::vector<int>{7});
    placed->close();

    QMenu* unchecked = SettingsMenuPopup::show({{QStringLiteral("甲"), false, {}}}, pointer);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(unchecked, qiv::test::patienceMs));
    EXPECT_LE((unchecked->pos() - pointer).manhattanLength(), 4) << "top-left at the pointer";
    unchecked->close();
    settingsKitSettle();
}

// The darkest grey of the pixels in `area` of a grab (255: none darker than white).
int settingsKitDarkest(const QImage& image, const QRect& area) {
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y)) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// A disabled select looks it: no "▾", its title faded, no pointing hand, and a
// click opens no menu; enabled again, it is drawn as before.
TEST(SettingsSelectTest, ADisabledSelectIsDrawnDisabledAndOpensNothing) {
    std::vector<int> picked;
    SettingsSelect select(QStringLiteral("关闭窗口时"), {QStringLiteral("保留在系统托盘"), QStringLiteral("退出应用")}, 1,
                          [&](int index) { picked.push_back(index); });
    const double titleWidth = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(select.shownTitle());
    const QRect title(int(SettingsSelect::padding), 0, int(titleWidth), int(SettingsMetrics::selectHeight));
    struct Look {
        int width;
        int titleDarkest;
        int glyphDarkest;
        Qt::CursorShape cursor;
    };
    const auto look = [&](const QString& name) {
        select.adjustSize();
        const QImage image = showAndGrab(select, name).convertToFormat(QImage::Format_RGB32);
        const QRect glyph(title.right() + int(SettingsSelect::glyphSpacing), 0,
                          std::max(0, image.width() - title.right() - int(SettingsSelect::glyphSpacing) -
                                          int(SettingsSelect::padding) / 2),
                          image.height());
        return Look{select.width(), settingsKitDarkest(image, title), settingsKitDarkest(image, glyph),
                    select.cursor().shape()};
    };
    const Look enabled = look(QStringLiteral("settings-kit-select-enabled"));
    select.setEnabled(false);
    const Look disabled = look(QStringLiteral("settings-kit-select-disabled"));

    EXPECT_LT(enabled.glyphDarkest, 200) << "the enabled select shows its ▾";
    EXPECT_EQ(enabled.cursor, Qt::PointingHandCursor);
    EXPECT_LE(disabled.width, int(std::ceil(2 * SettingsSelect::padding + titleWidth))) << "no room for a ▾";
    EXPECT_GT(disabled.titleDarkest, enabled.titleDarkest + 40) << "the title is faded";
    EXPECT_EQ(disabled.cursor, Qt::ArrowCursor);
    QTest::mouseClick(&select, Qt::LeftButton);
    settingsKitSettle();
    EXPECT_EQ(select.openMenu(), nullptr) << "a click opens nothing";

    select.setEnabled(true);
    const Look again = look(QStringLiteral("settings-kit-select-enabled-again"));
    EXPECT_EQ(again.width, enabled.width);
    EXPECT_EQ(again.titleDarkest, enabled.titleDarkest);
    EXPECT_EQ(again.cursor, Qt::PointingHandCursor);
    EXPECT_TRUE(picked.empty());
}

// Each kind's look: text, colours, background, frame and side padding.
TEST(SettingsButtonTest, EachKindsLook) {
    using Kind = SettingsButtonStyle::Kind;
    const struct {
        const char* name;
        SettingsButtonStyle style;
        Kind kind;
        QivTextStyle text;
        QivColorToken colour;
        std::optional<QivColorToken> fill;
        bool gradient;
        std::optional<QivColorToken> outline;
        std::optional<double> height;
        double radius, padding;
        bool stretches;
    } rows[] = {
        {"gradient", SettingsButtonStyle::gradient(40, 12, QivTypography::bodyMedium), Kind::Gradient,
         QivTypography::bodyMedium, QivColors::Text::onPrimary, std::nullopt, true, std::nullopt, 40, 12, 20, true},
        {"secondary", SettingsButtonStyle::secondary(44, 14, QivTypography::labelMedium, false), Kind::Secondary,
         QivTypography::labelMedium, QivColors::Text::primary, QivColors::Background::page, false,
         QivColors::Border::default_, 44, 14, 16, false},
        {"secondary filling", SettingsButtonStyle::secondary(40, 12, QivTypography::bodyMedium, true),
         Kind::Secondary, QivTypography::bodyMedium, QivColors::Text::primary, QivColors::Background::page, false,
         QivColors::Border::default_, 40, 12, 16, true},
        {"tint", SettingsButtonStyle::tint(28, 9), Kind::Tint, QivTypography::labelMedium, QivColors::Text::brand,
         QivColors::Background::brandTint, false, std::nullopt, 28, 9, 14, false},
        {"link", SettingsButtonStyle::link(QivColors::Brand::focus, QivTypography::caption), Kind::Link,
         QivTypography::caption, QivColors::Brand::focus, std::nullopt, false, std::nullopt, std::nullopt, 0, 0,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.style.kind, row.kind);
        // The look as the design kit's button draws it.
        const QivButtonStyle& look = row.style;
        EXPECT_EQ(look.text, row.text);
        EXPECT_EQ(look.foreground(true), row.colour);
        EXPECT_EQ(look.foreground(false), row.colour);
        EXPECT_EQ(look.fill, row.fill);
        EXPECT_EQ(look.gradient.has_value(), row.gradient);
        if (row.gradient) EXPECT_EQ(look.gradient, QivGradients::primary());
        EXPECT_EQ(look.outline, row.outline);
        EXPECT_EQ(look.height, row.height);
        EXPECT_EQ(look.radius, row.radius);
        EXPECT_EQ(look.sidePadding, row.padding);
        EXPECT_EQ(look.stretches, row.stretches);
        EXPECT_EQ(look.shadow, std::nullopt);
    }
}

struct SettingsButtonOpacityCase {
    const char* name;
    SettingsButtonStyle style;
    double pressed;
    double disabled;
};

// Each look's opacity, read from its pixels: pressed fades it, disabled fades
// it further whatever the press, a link keeps full opacity when disabled.
TEST(SettingsButtonTest, OpacitiesByPixels) {
    const std::vector<SettingsButtonOpacityCase> cases{
        {"gradient", SettingsButtonStyle::gradient(40, 12, QivTypography::bodyMedium), 0.85, 0.5},
        {"secondary", SettingsButtonStyle::secondary(40, 12, QivTypography::bodyMedium, false), 0.8, 0.5},
        {"tint", SettingsButtonStyle::tint(34, 10), 0.8, 0.5},
    };
    for (const auto& c : cases) {
        SettingsButton button(QStringLiteral("确定"), c.style);
        button.resize(button.sizeHint().width() + 40, int(*c.style.height));
        showAndGrab(button, QStringLiteral("settings-kit-button-") + QString::fromLatin1(c.name));
        const QPoint empty(6, button.height() / 2);  // inside the fill, outside the text
        const QColor full = settingsKitRender(button).pixelColor(empty);
        button.setDown(true);
        EXPECT_TRUE(colorsClose(settingsKitRender(button).pixelColor(empty), settingsKitBlend(full, c.pressed), 3))
            << c.name;
        button.setEnabled(false);
        EXPECT_TRUE(colorsClose(settingsKitRender(button).pixelColor(empty), settingsKitBlend(full, c.disabled), 3))
            << c.name;
    }
    SettingsButton link(QStringLiteral("用户服务协议"),
                        SettingsButtonStyle::link(QivColors::Text::brand, QivTypography::caption));
    link.setEnabled(false);
    EXPECT_EQ(link.drawnOpacity(), 1);
    link.setEnabled(true);
    link.setDown(true);
    EXPECT_EQ(link.drawnOpacity(), 0.6);

    // A click in the empty part of a button runs it; a disabled one runs nothing.
    int clicks = 0;
    SettingsButton tint(QStringLiteral("打开系统设置"), SettingsButtonStyle::tint(28, 9));
    QObject::connect(&tint, &QAbstractButton::clicked, [&] { ++clicks; });
    showAndGrab(tint, QStringLiteral("settings-kit-button-tint-small"));
    EXPECT_EQ(tint.height(), 28);
    QTest::mouseClick(&tint, Qt::LeftButton, {}, QPoint(2, 2));
    tint.setEnabled(false);
    QTest::mouseClick(&tint, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks, 1);
}

TEST(HotkeyKeyCapTest, AtLeastThirtyWideAndAlwaysTwentyEightHigh) {
    HotkeyKeyCap narrow(QStringLiteral("K"), false, false);
    EXPECT_EQ(narrow.sizeHint(), QSize(30, 28));
    HotkeyKeyCap wide(QStringLiteral("Backspace"), true, true);
    EXPECT_GT(wide.sizeHint().width(), 30);
    EXPECT_EQ(wide.sizeHint().height(), 28);
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    line->setSpacing(int(SettingsMetrics::keyCapSpacing));
    line->addWidget(new HotkeyKeyCap(QStringLiteral("Ctrl"), false, false));
    line->addWidget(new HotkeyKeyCap(QStringLiteral("Shift"), true, false));
    line->addWidget(new HotkeyKeyCap(QStringLiteral("K"), true, true));
    showAndGrab(row, QStringLiteral("settings-kit-key-caps"));
}

// The modal over a page: the scrim takes clicks and closes nothing, Escape
// dismisses once, Return confirms once while enabled; the two buttons share
// the card's inner width.
TEST(SettingsModalTest, KeysScrimAndButtonWidths) {
    QWidget page;
    page.resize(900, 600);
    int pageClicks = 0;
    auto* under = new QPushButton(QStringLiteral("下面的按钮"), &page);
    under->setGeometry(10, 10, 120, 30);
    QObject::connect(under, &QPushButton::clicked, [&] { ++pageClicks; });
    int dismissed = 0;
    int confirmed = 0;
    auto* actions = new ModalActions(QStringLiteral("不同意"), QStringLiteral("同意并继续"), false,
                                     [&] { ++dismissed; }, [&] { ++confirmed; });
    auto* modal = new SettingsModal(SettingsMetrics::modalWidth,
                                    {new ModalHeader(QStringLiteral("使用智能客服"),
                                                     QStringLiteral("一段说明文字，足够长，会在卡片里折行显示。")),
                                     actions},
                                    &page);
    modal->show();
    showAndGrab(page, QStringLiteral("settings-kit-modal"));
    EXPECT_EQ(modal->cardRect().width(), 440);
    EXPECT_EQ(actions->dismissButton()->width(), 186);
    EXPECT_EQ(actions->confirmButton()->width(), 186);
    EXPECT_EQ(actions->confirmButton()->height(), 40);

    QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(pageClicks, 0);
    EXPECT_EQ(dismissed + confirmed, 0);
    EXPECT_TRUE(modal->isVisible());

    under->setFocus();
    QTest::keyClick(under, Qt::Key_Return);
    EXPECT_EQ(confirmed, 0) << "confirm disabled";
    actions->setConfirmEnabled(true);
    QTest::keyClick(under, Qt::Key_Return);
    EXPECT_EQ(confirmed, 1);
    QTest::keyClick(under, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(pageClicks, 0) << "Return did not reach the page's button";
}

struct SettingsModalFocusCase {
    const char* name;
    bool withField;
    bool confirmEnabled;
    const char* expected;  // "field", "confirm" or "dismiss"
    bool deleteWhileShown;
};

// The page's search field holds the keyboard; the dialog takes it on showing,
// keeps Tab inside and gives it back when it hides or is deleted.
TEST(SettingsModalTest, TakesTheKeyboardAndGivesItBack) {
    const SettingsModalFocusCase cases[] = {
        {"text field first", true, true, "field", false},
        {"confirm button", false, true, "confirm", false},
        {"first control when confirm is off", false, false, "dismiss", true},
    };
    for (const SettingsModalFocusCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        QWidget page;
        page.resize(900, 600);
        auto* search = new QLineEdit(&page);
        search->setGeometry(10, 10, 300, 30);
        showAndGrab(page, QStringLiteral("settings-kit-modal-focus-page"));
        page.activateWindow();
        search->setFocus();
        settingsKitSettle();
        ASSERT_EQ(page.focusWidget(), search);

        QList<QWidget*> blocks{new ModalHeader(QStringLiteral("绑定邀请码"), std::nullopt)};
        QLineEdit* field = nullptr;
        if (entry.withField) {
            field = new QLineEdit;
            blocks.push_back(field);
        }
        auto* actions = new ModalActions(QStringLiteral("取消"), QStringLiteral("确定"), entry.confirmEnabled, [] {},
                                         [] {});
        blocks.push_back(actions);
        auto* modal = new SettingsModal(SettingsMetrics::modalWidth, blocks, &page);
        modal->show();
        settingsKitSettle();
        showAndGrab(page, QStringLiteral("settings-kit-modal-focus-%1").arg(QString::fromLatin1(entry.expected)));
        QWidget* expected = std::string(entry.expected) == "field"     ? static_cast<QWidget*>(field)
                            : std::string(entry.expected) == "confirm" ? actions->confirmButton()
                                                                       : actions->dismissButton();
        EXPECT_EQ(page.focusWidget(), expected);

        // Tab goes round the dialog's controls and never back to the search field.
        for (int press = 0; press < 4; ++press) {
            QTest::keyClick(page.focusWidget(), Qt::Key_Tab);
            ASSERT_NE(page.focusWidget(), nullptr);
            EXPECT_TRUE(modal->isAncestorOf(page.focusWidget())) << "press " << press;
        }
        QTest::keyClick(page.focusWidget(), Qt::Key_A);
        EXPECT_TRUE(search->text().isEmpty()) << "typing went to the page beneath";

        if (entry.deleteWhileShown) {
            delete modal;
        } else {
            modal->hide();
        }
        settingsKitSettle();
        EXPECT_EQ(page.focusWidget(), search);
        if (!entry.deleteWhileShown) delete modal;
    }
}

// The placeholder shows only while the text is empty and no input method composes.
TEST(PlaceholderTextFieldTest, PlaceholderUnderInputMethodEvents) {
    QString edited;
    int submitted = 0;
    SettingsTextField box(QStringLiteral("6 位邀请码"), [&](const QString& text) { edited = text; },
                          [&] { ++submitted; });
    box.resize(300, 40);
    showAndGrab(box, QStringLiteral("settings-kit-text-field-empty"));
    PlaceholderTextField& field = *box.input();
    EXPECT_EQ(box.height(), 40);
    EXPECT_TRUE(field.showsPlaceholder());
    field.field()->setFocus();
    QApplication::setActiveWindow(&box);

    QInputMethodEvent composing(QStringLiteral("yao"), {});
    QApplication::sendEvent(field.field(), &composing);
    settingsKitSettle();
    EXPECT_TRUE(field.isComposing());
    EXPECT_FALSE(field.showsPlaceholder());
    showAndGrab(box, QStringLiteral("settings-kit-text-field-composing"));

    QInputMethodEvent cancelled;
    QApplication::sendEvent(field.field(), &cancelled);
    settingsKitSettle();
    EXPECT_TRUE(field.showsPlaceholder()) << "composition cancelled, still empty";

    QTest::keyClicks(field.field(), QStringLiteral(" "));
    EXPECT_EQ(edited, QStringLiteral(" "));
    EXPECT_FALSE(field.showsPlaceholder()) << "spaces count";
    QTest::keyClick(field.field(), Qt::Key_Return);
    EXPECT_EQ(submitted, 1);
    QTest::keyClick(field.field(), Qt::Key_Backspace);
    EXPECT_TRUE(field.showsPlaceholder());
}

TEST(PageStateViewTest, EachStateAndTheReloadButton) {
    int retries = 0;
    PageStateView failed(PageStateView::Failed{QStringLiteral("加载失败，请检查网络后重试"), [&] { ++retries; }});
    failed.resize(360, 240);
    showAndGrab(failed, QStringLiteral("settings-kit-page-state-failed"));
    auto* reload = failed.findChild<SettingsButton*>();
    ASSERT_NE(reload, nullptr);
    EXPECT_EQ(reload->text(), QStringLiteral("重新加载"));
    QTest::mouseClick(reload, Qt::LeftButton);
    QTest::mouseClick(reload, Qt::LeftButton);
    EXPECT_EQ(retries, 2);

    PageStateView loading(PageStateView::Loading{});
    loading.resize(360, 240);
    showAndGrab(loading, QStringLiteral("settings-kit-page-state-loading"));
    EXPECT_EQ(loading.findChild<SettingsButton*>(), nullptr);
    bool saysLoading = false;
    for (auto* label : loading.findChildren<QLabel*>()) saysLoading |= label->text() == QStringLiteral("正在加载…");
    EXPECT_TRUE(saysLoading);

    PageStateView empty(PageStateView::Empty{QStringLiteral("暂无消息")});
    empty.resize(360, 240);
    showAndGrab(empty, QStringLiteral("settings-kit-page-state-empty"));
    EXPECT_NE(empty.findChild<QLabel*>(QStringLiteral("pageStateSymbol")), nullptr);
    EXPECT_EQ(empty.findChild<SettingsButton*>(), nullptr);
}

}  // namespace
}  // namespace qiv
