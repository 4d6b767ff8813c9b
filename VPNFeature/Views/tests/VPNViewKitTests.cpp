#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivToast.h"
#include "TestSupport/Gui/Screenshot.h"
#include "VPNFeature/Views/Kit/CardHeader.h"
#include "VPNFeature/Views/Kit/LatencyLabel.h"
#include "VPNFeature/Views/Kit/LoadBarView.h"
#include "VPNFeature/Views/Kit/ModalContainer.h"
#include "VPNFeature/Views/Kit/StatusPillView.h"
#include "VPNFeature/Views/Kit/TagView.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"
#include "VPNFeature/Views/Kit/VPNMotionEnabledKey.h"

#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Tone = NodeListPresentation::LatencyTone;

QColor vpnViewKitPixel(QWidget& widget, QPointF at) {
    const QImage image = widget.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
}

TEST(VPNMetricsTest, TheRingAndTheFixedHeights) {
    constexpr auto ring = VPNMetrics::ringDiameters;
    EXPECT_EQ((std::array{ring.outer, ring.third, ring.second, ring.first, ring.button}),
              (std::array{280.0, 244.0, 208.0, 180.0, 156.0}));
    EXPECT_EQ(VPNMetrics::homeRightColumnWidth, 340);
    EXPECT_EQ(VPNMetrics::networkCardHeight, 174);
    EXPECT_EQ(VPNMetrics::nodePillHeight, 46);
    EXPECT_EQ(VPNMetrics::featureCardHeight, 58);
}

TEST(LatencyLabelTest, ToneBarsTextAndSpokenLabelByLatency) {
    const QivColorToken grey = QivColors::Border::default_;
    struct Case {
        std::optional<long long> ms;
        Tone tone;
        int lit;
        QivColorToken colour;
        const char* text;
        const char* spoken;
    } cases[] = {
        {70, Tone::Good, 3, QivColors::Text::success, "70ms", "参考延迟 70 毫秒"},
        {71, Tone::Fair, 2, QivColors::Text::warning, "71ms", "参考延迟 71 毫秒"},
        {150, Tone::Fair, 2, QivColors::Text::warning, "150ms", "参考延迟 150 毫秒"},
        {151, Tone::Poor, 1, QivColors::Text::danger, "151ms", "参考延迟 151 毫秒"},
        {-5, Tone::Good, 3, QivColors::Text::success, "-5ms", "参考延迟 -5 毫秒"},
        {std::nullopt, Tone::Unknown, 0, QivColors::Text::tertiary, "--", "暂无延迟数据"},
    };
    for (const Case& c : cases) {
        const LatencyLabel label(c.ms);
        const QString name = c.ms ? QString::number(*c.ms) : QStringLiteral("none");
        EXPECT_EQ(label.tone(), c.tone) << name.toStdString();
        EXPECT_EQ(label.litBars(), c.lit) << name.toStdString();
        std::array<QivColorToken, 3> bars{grey, grey, grey};
        for (int i = 0; i < c.lit; ++i) bars[size_t(i)] = c.colour;
        EXPECT_EQ(label.barColours(), bars) << name.toStdString();
        EXPECT_EQ(LatencyLabel::colour(label.tone()), c.colour) << name.toStdString();
        EXPECT_EQ(label.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(label.accessibleName(), QString::fromUtf8(c.spoken));
    }
}

TEST(LatencyLabelTest, TheBarsAreDrawnInTheirColours) {
    // Fair: the first two bars lit, the third grey; each bar's middle column.
    LatencyLabel label(120);
    label.resize(label.sizeHint());
    const double bottom = (label.height() + LatencyLabel::barHeight(2)) / 2;
    for (int i = 0; i < 3; ++i) {
        const QPointF middle(i * (LatencyLabel::barWidth + LatencyLabel::barSpacing) + 1.5, bottom - 2);
        const QivColorToken expected = i < 2 ? QivColors::Text::warning : QivColors::Border::default_;
        EXPECT_EQ(vpnViewKitPixel(label, middle), expected.color()) << "bar " << i;
    }
}

TEST(LoadBarViewTest, TrackFillCaptionAndSpokenLabel) {
    using Bar = NodeListPresentation::LoadBar;
    struct Case {
        const char* name;
        std::optional<Bar> bar;
        std::optional<double> filled;
        const char* caption;
        const char* spoken;
    } cases[] = {
        {"no bar", std::nullopt, std::nullopt, "--", "繁忙程度 未知"},
        {"empty", Bar{0, Tone::Unknown, QStringLiteral("维护中")}, std::nullopt, "维护中", "繁忙程度 维护中"},
        {"half", Bar{0.5, Tone::Fair, QStringLiteral("较忙")}, 40, "较忙", "繁忙程度 较忙"},
        {"full", Bar{1, Tone::Poor, QStringLiteral("拥挤")}, 80, "拥挤", "繁忙程度 拥挤"},
    };
    for (const Case& c : cases) {
        LoadBarView view(c.bar, 80);
        EXPECT_EQ(view.trackRect(), QRectF(0, 0, 80, 4)) << c.name;
        const std::optional<QRectF> filled = view.filledRect();
        EXPECT_EQ(filled.has_value(), c.filled.has_value()) << c.name;
        if (filled && c.filled) EXPECT_EQ(*filled, QRectF(0, 0, *c.filled, 4)) << c.name;
        EXPECT_EQ(view.caption(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(view.accessibleName(), QString::fromUtf8(c.spoken)) << c.name;
    }
}

TEST(LoadBarViewTest, TheFilledPartTakesTheTonesColourAndTheRestStaysGrey) {
    LoadBarView view(NodeListPresentation::LoadBar{0.5, Tone::Good, QStringLiteral("空闲")}, 80);
    view.resize(view.sizeHint());
    EXPECT_EQ(vpnViewKitPixel(view, {20, 2}), QivColors::Text::success.color());
    EXPECT_EQ(vpnViewKitPixel(view, {60, 2}), QivColors::Border::default_.color());
    LoadBarView none(std::nullopt, 80);
    none.resize(none.sizeHint());
    EXPECT_EQ(vpnViewKitPixel(none, {20, 2}), QivColors::Border::default_.color());
}

TEST(StatusPillViewTest, ToneColoursAndHeight) {
    struct Case {
        StatusTone tone;
        QivColorToken text;
        QivColorToken tint;
    } cases[] = {
        {StatusTone::Danger, QivColors::Text::danger, QivColors::Background::dangerTint},
        {StatusTone::Brand, QivColors::Text::brand, QivColors::Background::brandTint},
        {StatusTone::Success, QivColors::Text::success, QivColors::Background::successTint},
        {StatusTone::Warning, QivColors::Text::warning, QivColors::Background::warningTint},
    };
    for (const Case& c : cases) {
        StatusPillView pill(QStringLiteral("已连接"), c.tone);
        EXPECT_EQ(StatusPillView::textColour(c.tone), c.text);
        EXPECT_EQ(StatusPillView::tint(c.tone), c.tint);
        pill.resize(pill.sizeHint());
        EXPECT_EQ(pill.height(), 29);
        EXPECT_EQ(vpnViewKitPixel(pill, {StatusPillView::horizontalPadding + 3.5, 14.5}), c.text.color());
        EXPECT_EQ(vpnViewKitPixel(pill, {pill.width() / 2.0, 2}), c.tint.color());
    }
}

TEST(CardHeaderTest, TheActionIsALinkThatIsDimmedAndDeadWhenDisabled) {
    int calls = 0;
    CardHeader bare(QStringLiteral("当前网络"), std::nullopt, true, [&] { ++calls; });
    EXPECT_EQ(bare.actionButton(), nullptr);
    EXPECT_EQ(bare.titleLabel()->text(), QStringLiteral("当前网络"));

    CardHeader header(QStringLiteral("当前网络"), QStringLiteral("刷新"), false, [&] { ++calls; });
    header.resize(300, 30);
    header.show();
    QivButton* action = header.actionButton();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->buttonStyle(), QivButtonStyle::link(QivColors::Brand::focus));
    EXPECT_FALSE(action->isEnabled());
    EXPECT_EQ(action->drawnOpacity(), 0.4);
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(calls, 0);
    header.setActionEnabled(true);
    EXPECT_EQ(action->drawnOpacity(), 1.0);
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
}

TEST(VPNButtonTest, EachStyleFadesWhilePressedAndNeverWhenDisabled) {
    struct Case {
        const char* name;
        QivButtonStyle style;
        double pressed;
        std::optional<int> height;
    } cases[] = {
        {"primary", QivButtonStyle::primary(48), 0.85, 48},
        {"secondary", QivButtonStyle::secondary(40), 0.8, 40},
        {"danger", QivButtonStyle::danger(44), 0.85, 44},
        {"link", QivButtonStyle::link(QivColors::Brand::focus), 0.7, std::nullopt},
    };
    for (const Case& c : cases) {
        QivButton button(QStringLiteral("确定"), c.style);
        button.resize(button.sizeHint());
        button.show();
        EXPECT_EQ(button.drawnOpacity(), 1.0) << c.name;
        QTest::mousePress(&button, Qt::LeftButton);
        EXPECT_EQ(button.drawnOpacity(), c.pressed) << c.name;
        QTest::mouseRelease(&button, Qt::LeftButton);
        EXPECT_EQ(button.drawnOpacity(), 1.0) << c.name;
        button.setEnabled(false);
        EXPECT_EQ(button.drawnOpacity(), 1.0) << c.name;
        if (c.height) {
            EXPECT_EQ(button.height(), *c.height) << c.name;
            EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding) << c.name;
        } else {
            EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed) << c.name;
        }
    }
}

TEST(VPNButtonTest, PrimaryIsTheBrandGradientAndDangerTheDangerColour) {
    const QivButtonStyle primary = QivButtonStyle::primary(44);
    EXPECT_EQ(primary.gradient, QivGradients::primary());
    EXPECT_EQ(primary.radius, 14);
    const QivButtonStyle danger = QivButtonStyle::danger(44);
    EXPECT_EQ(danger.fill, QivColors::Status::danger);
    EXPECT_EQ(danger.gradient, std::nullopt);
    EXPECT_EQ(danger.radius, 14);
    EXPECT_EQ(danger.textColour, QivColors::Text::onPrimary);
    const QivButtonStyle secondary = QivButtonStyle::secondary(38);
    EXPECT_EQ(secondary.fill, QivColors::Background::brandTint);
    EXPECT_EQ(secondary.textColour, QivColors::Text::brand);
    EXPECT_EQ(secondary.radius, 12);
    EXPECT_EQ(QivButtonStyle::link(QivColors::Brand::focus).text, QivTypography::body);
    QivButton button(QStringLiteral("断开"), danger);
    button.resize(200, 44);
    EXPECT_EQ(vpnViewKitPixel(button, {20, 22}), QivColors::Status::danger.color());
}

TEST(ModalContainerTest, TheScrimDismissesOnceAndThePanelNot) {
    QWidget page;
    page.resize(800, 600);
    int dismissed = 0;
    auto* content = new QLabel(QStringLiteral("内容"));
    content->setFixedHeight(120);
    ModalContainer modal(420, [&] { ++dismissed; }, content, &page);
    const QImage grab = showAndGrab(page, QStringLiteral("vpn-kit-modal"));
    EXPECT_FALSE(grab.isNull());
    EXPECT_EQ(modal.geometry(), page.rect());
    EXPECT_EQ(modal.panelRect(), QRect(190, 240, 420, 120));
    QTest::mouseClick(&modal, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseClick(content, Qt::LeftButton);
    EXPECT_EQ(dismissed, 0);
    QTest::mouseClick(&modal, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(dismissed, 1);
    page.resize(1000, 700);
    EXPECT_EQ(modal.panelRect(), QRect(290, 290, 420, 120));
    // Content that grows in the shown panel grows it downward: nothing above moves.
    content->setFixedHeight(200);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(modal.panelRect(), QRect(290, 290, 420, 200));
    // A new page size centres it at its new height.
    page.resize(1000, 800);
    EXPECT_EQ(modal.panelRect(), QRect(290, 300, 420, 200));
}

TEST(VPNMotionEnabledKeyTest, TheNearestAncestorDecidesAndChangesReachEveryWidgetInside) {
    struct Listener : QWidget {
        using QWidget::QWidget;
        int heard = 0;
        bool event(QEvent* e) override {
            if (e->type() == VPNMotionEnabledKey::changeEventType()) ++heard;
            return QWidget::event(e);
        }
    };
    QWidget page;
    auto* section = new QWidget(&page);
    auto* ring = new Listener(section);
    EXPECT_TRUE(VPNMotionEnabledKey::value(*ring));
    VPNMotionEnabledKey::set(page, false);
    EXPECT_FALSE(VPNMotionEnabledKey::value(*ring));
    EXPECT_EQ(ring->heard, 1);
    VPNMotionEnabledKey::set(*section, true);
    EXPECT_TRUE(VPNMotionEnabledKey::value(*ring));
    EXPECT_FALSE(VPNMotionEnabledKey::value(page));
    EXPECT_EQ(ring->heard, 2);
}

TEST(VPNViewKitSheet, EveryPieceInAWindow) {
    QWidget sheet;
    auto* stack = new QVBoxLayout(&sheet);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);
    auto* pills = new QHBoxLayout;
    for (auto [text, tone] : {std::pair{"未连接 · 真实 IP 已暴露", StatusTone::Danger},
                              std::pair{"正在建立加密通道…", StatusTone::Brand},
                              std::pair{"已连接 · 海外流量已加密", StatusTone::Success},
                              std::pair{"正在断开…", StatusTone::Warning}})
        pills->addWidget(new StatusPillView(QString::fromUtf8(text), tone));
    stack->addLayout(pills);
    auto* row = new QHBoxLayout;
    row->addWidget(new TagView(QStringLiteral("维护中"), QivColors::Text::warning, QivColors::Background::warningTint));
    row->addWidget(new TagView(QStringLiteral("推荐"), QivColors::Text::brand, QivColors::Background::brandTint));
    for (std::optional<long long> ms : {std::optional<long long>(42), std::optional<long long>(120),
                                        std::optional<long long>(300), std::optional<long long>()})
        row->addWidget(new LatencyLabel(ms));
    row->addWidget(new LoadBarView(NodeListPresentation::LoadBar{0.3, Tone::Good, QStringLiteral("空闲")}, 80));
    row->addWidget(new LoadBarView(std::nullopt, 80));
    row->addWidget(new QivToast(QStringLiteral("已切换到自动极速")));
    stack->addLayout(row);
    stack->addWidget(new CardHeader(QStringLiteral("当前网络"), QStringLiteral("刷新"), false, {}));
    stack->addWidget(new CardHeader(QStringLiteral("常用节点"), QStringLiteral("全部节点"), true, {}));
    stack->addWidget(new QivButton(QStringLiteral("立即连接"), QivButtonStyle::primary(44)));
    stack->addWidget(new QivButton(QStringLiteral("稍后"), QivButtonStyle::secondary(40)));
    stack->addWidget(new QivButton(QStringLiteral("断开"), QivButtonStyle::danger(44)));
    sheet.resize(760, 360);
    const QImage grab = showAndGrab(sheet, QStringLiteral("vpn-kit-sheet"));
    EXPECT_EQ(grab.width() / grab.devicePixelRatio(), 760);
}

}  // namespace
}  // namespace qiv
