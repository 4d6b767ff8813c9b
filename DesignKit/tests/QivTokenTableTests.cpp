#include "DesignKit/Tokens/PendingDesignValues.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivRadius.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivSpacing.h"
#include "DesignKit/Tokens/QivTokenIndex.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace qiv {
namespace {

template <class T>
std::set<QString> namesOf(const std::map<QString, T>& dictionary) {
    std::set<QString> names;
    for (const auto& entry : dictionary) names.insert(entry.first);
    return names;
}

TEST(QivTokenIndexTest, HoldsEveryTableWithItsCountAndTheSnapshotVersion) {
    EXPECT_EQ(QivTokenIndex::colors().size(), 119U);
    EXPECT_EQ(QivTokenIndex::gradients().size(), 12U);
    EXPECT_EQ(QivTokenIndex::textStyles().size(), 13U);
    EXPECT_EQ(QivTokenIndex::numbers().size(), 98U);
    EXPECT_EQ(QivTokenIndex::corners().size(), 6U);
    EXPECT_EQ(QivTokenIndex::shadows().size(), 13U);
    EXPECT_EQ(QivTokenIndex::sourceSnapshotVersion, "2399026684639120949");
}

// The naming rules, checked over every name: which prefixes each dictionary
// takes, lower-case words joined by underscores, and no name in two dictionaries.
TEST(QivTokenIndexTest, EveryNameFollowsTheNamingRules) {
    const QString word = QStringLiteral("[a-z0-9]+(_[a-z0-9]+)*");
    const auto rule = [&](const QString& prefixes, const QString& tail = QString()) {
        return QRegularExpression(QStringLiteral("^(%1)(%2)(\\.%2)*$").arg(prefixes, word) +
                                  (tail.isEmpty() ? QString() : QStringLiteral("|^") + tail + QLatin1Char('$')));
    };
    const std::pair<std::set<QString>, QRegularExpression> dictionaries[] = {
        {namesOf(QivTokenIndex::colors()), rule(QStringLiteral("colors\\."))},
        {namesOf(QivTokenIndex::gradients()), rule(QStringLiteral("gradients\\.|colors\\.components\\."))},
        {namesOf(QivTokenIndex::textStyles()), rule(QStringLiteral("typography\\.styles\\."))},
        {namesOf(QivTokenIndex::numbers()),
         rule(QStringLiteral("radius\\.tokens\\.|radius\\.semantic\\.|spacing\\.semantic\\."))},
        {namesOf(QivTokenIndex::corners()), rule(QStringLiteral("radius\\.tokens\\.|radius\\.semantic\\."))},
        {namesOf(QivTokenIndex::shadows()), rule(QStringLiteral("shadow\\.styles\\."),
                                                 QStringLiteral("shadow\\.aliases\\.[A-E]"))},
    };
    std::set<QString> seen;
    size_t total = 0;
    for (const auto& [names, pattern] : dictionaries) {
        ASSERT_TRUE(pattern.isValid()) << pattern.errorString().toStdString();
        for (const QString& name : names) {
            EXPECT_TRUE(pattern.match(name).hasMatch()) << name.toStdString();
            seen.insert(name);
            ++total;
        }
    }
    EXPECT_EQ(seen.size(), total) << "a name is in two dictionaries";
}

TEST(QivTokenIndexTest, LooksUpExactNamesOnly) {
    const auto& colors = QivTokenIndex::colors();
    EXPECT_EQ(colors.at(QStringLiteral("colors.text.primary")), QivColorToken{0x0E1B2EFF});
    for (const char* near : {"colors.text.Primary", "colors.text.primary ", "text.primary", "colors.textprimary",
                             "colors.text.on_primary77"}) {
        EXPECT_FALSE(colors.contains(QString::fromLatin1(near))) << near;
    }
    const QString idleStroke = QStringLiteral("colors.components.power_ring_idle.wave_1_stroke");
    const QString connectingStroke = QStringLiteral("colors.components.power_ring_connecting.wave_1_stroke");
    EXPECT_EQ(colors.at(idleStroke), QivColorToken{0x3E8FFF52});
    EXPECT_FALSE(QivTokenIndex::gradients().contains(idleStroke));
    EXPECT_FALSE(colors.contains(connectingStroke));
    EXPECT_EQ(QivTokenIndex::gradients().at(connectingStroke), QivGradients::ringConnecting());

    EXPECT_EQ(QivTokenIndex::shadows().at(QStringLiteral("shadow.aliases.A")),
              QivTokenIndex::shadows().at(QStringLiteral("shadow.styles.card")));
    EXPECT_FALSE(QivTokenIndex::shadows().contains(QStringLiteral("shadow.aliases.a")));

    const QString r26 = QStringLiteral("radius.tokens.r26");
    const QString r26Top = QStringLiteral("radius.tokens.r26_top");
    EXPECT_EQ(QivTokenIndex::numbers().at(r26), 26);
    EXPECT_FALSE(QivTokenIndex::corners().contains(r26));
    EXPECT_EQ(QivTokenIndex::corners().at(r26Top), (QivCornerRadii{26, 26, 0, 0}));
    EXPECT_FALSE(QivTokenIndex::numbers().contains(r26Top));
}

// A few tokens of each family by member and by name, from the design source's
// tables: the index and the members come from one table, this pins that the
// table says what the source says.
TEST(QivTokenIndexTest, MembersAndNamesAgreeWithTheSource) {
    const std::pair<const char*, QivColorToken> colours[] = {
        {"colors.text.on_primary_77", QivColors::Text::onPrimary77},
        {"colors.dark_incognito.toolbar_icon_disabled", QivColors::DarkIncognito::toolbarIconDisabled},
        {"colors.border.default", QivColors::Border::default_},
        {"colors.components.file_type_badge.mp4", QivColors::Components::FileTypeBadge::mp4},
    };
    const QivColorToken expected[] = {{0xFFFFFFC4}, {0x6B7489FF}, {0xE4ECF7FF}, {0x6A7BFFFF}};
    for (size_t i = 0; i < std::size(colours); ++i) {
        EXPECT_EQ(colours[i].second, expected[i]) << colours[i].first;
        EXPECT_EQ(QivTokenIndex::colors().at(QString::fromLatin1(colours[i].first)), expected[i]) << colours[i].first;
    }
    const std::pair<const char*, double> numbers[] = {
        {"radius.semantic.icon_box.26", 13},
        {"radius.semantic.icon_box.32", 11},
        {"radius.semantic.app_icon.128", 40},
        {"radius.tokens.r37", 37},
        {"spacing.semantic.section_header.settings_page.top", 20},
        {"spacing.semantic.inline_gap.nav_bar", 10},
    };
    for (const auto& [name, value] : numbers) {
        EXPECT_EQ(QivTokenIndex::numbers().at(QString::fromLatin1(name)), value) << name;
    }
    EXPECT_EQ(QivRadius::Semantic::IconBox::s32, 11);
    EXPECT_EQ(QivSpacing::SectionHeader::SettingsPage::top, 20);
    EXPECT_EQ(QivTypography::display, (QivTextStyle{40, QivFontWeight::Semibold, 46, -1}));
    EXPECT_EQ(QivTokenIndex::textStyles().at(QStringLiteral("typography.styles.micro_medium")),
              (QivTextStyle{10, QivFontWeight::Medium, 14, 0}));
    EXPECT_EQ(QivRadius::bubbleBot, (QivCornerRadii{5, 16, 16, 16}));
    EXPECT_EQ(QivRadius::bubbleUser, (QivCornerRadii{16, 5, 16, 16}));
    EXPECT_EQ(QivRadius::r5Corner, (QivCornerRadii{5, 5, 5, 0}));
    const QivGradientToken& gauge = QivGradients::gaugeProgress();
    EXPECT_EQ(gauge.start, (QivGradientHandle{-0.271, 1.0768}));
    EXPECT_EQ(gauge.width, (QivGradientHandle{0.9387, 1.4695}));
    ASSERT_EQ(QivGradients::ringConnecting().stops.size(), 4U);
    EXPECT_EQ(QivGradients::ringConnecting().stops[2], (QivGradientStop{{0x3E8FFF00}, 0.75}));
    const QivShadowStyle& glow = QivShadows::glowRing();
    ASSERT_EQ(glow.layers.size(), 2U);
    EXPECT_EQ(glow.layers[1], (QivShadowLayer{0, 18, 40, -8, {0x3E8FFF3D}, false}));
    EXPECT_EQ(QivShadows::tabbar().layers.at(0).y, -6);
    EXPECT_EQ(QivShadows::innerPress().layers, (std::vector<QivShadowLayer>{{0, 2, 6, 0, {0x16305C14}, true}}));
}

TEST(QivTokenIndexTest, EqualColoursStayTwoNames) {
    const std::pair<const char*, const char*> pairs[] = {
        {"colors.border.on_dark", "colors.overlay.white_8"},
        {"colors.text.primary", "colors.icon.primary"},
        {"colors.border.divider", "colors.background.segment_track"},
        {"colors.components.third_party_tiles.netflix_tile", "colors.components.invitation_qr.foreground"},
    };
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(QivTokenIndex::colors().at(QString::fromLatin1(a)), QivTokenIndex::colors().at(QString::fromLatin1(b)))
            << a << " / " << b;
    }
    EXPECT_EQ(QivColors::Border::onDark, QivColors::Overlay::white8);
    // Opaque black, not transparent.
    EXPECT_EQ(QivColors::Components::MediaFullscreen::background.hex(), QStringLiteral("#000000"));
}

TEST(QivTokenIndexTest, AliasesAndCopiesAreMembersOfTheirOwn) {
    const std::pair<const QivShadowStyle* (*)(), const QivShadowStyle* (*)()> aliases[] = {
        {[] { return &QivShadows::aliasA(); }, [] { return &QivShadows::card(); }},
        {[] { return &QivShadows::aliasB(); }, [] { return &QivShadows::blue(); }},
        {[] { return &QivShadows::aliasC(); }, [] { return &QivShadows::blueSoft(); }},
        {[] { return &QivShadows::aliasD(); }, [] { return &QivShadows::float_(); }},
        {[] { return &QivShadows::aliasE(); }, [] { return &QivShadows::tabbar(); }},
    };
    for (const auto& [alias, target] : aliases) {
        EXPECT_NE(alias(), target());
        EXPECT_EQ(*alias(), *target());
    }
    EXPECT_NE(&QivColors::Components::PowerRingDisconnecting::buttonFill(), &QivGradients::powerDisconnecting());
    EXPECT_EQ(QivColors::Components::PowerRingDisconnecting::buttonFill(), QivGradients::powerDisconnecting());
    EXPECT_EQ(QivColors::Components::PowerRingConnected::wave1Stroke(), QivGradients::ringConnected());
}

TEST(QivTokenIndexTest, TheSpacingScaleAndPendingColoursStayOutOfTheIndex) {
    EXPECT_EQ(std::vector<double>(QivSpacing::scale.begin(), QivSpacing::scale.end()),
              (std::vector<double>{2, 4, 6, 8, 10, 12, 14, 16, 20, 24, 40}));
    const auto& pending = PendingDesignValues::all();
    ASSERT_EQ(pending.size(), 15U);
    EXPECT_EQ(pending[0], PendingDesignValues::collapsedSidebarBackground());
    EXPECT_EQ(pending[1], PendingDesignValues::defaultAvatarBackground());
    EXPECT_EQ(PendingDesignValues::collapsedSidebarBackground().token, QivColorToken{0xEEF2F8FF});
    EXPECT_EQ(PendingDesignValues::defaultAvatarBackground().nearestToken,
              QStringLiteral("colors.background.brand_tint_strong #E4F0FF"));
    for (size_t i = 0; i < pending.size(); ++i) EXPECT_EQ(pending[i].usedInD21, i < 2) << i;
}

}  // namespace
}  // namespace qiv
