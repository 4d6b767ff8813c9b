#include "BrowserFeature/Views/Pages/BrowserErrorPage.h"
#include "BrowserFeature/Views/Pages/IncognitoNewTabContent.h"
#include "BrowserFeature/Views/tests/BrowserPageFixture.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"

#include <memory>

namespace qiv::test {
namespace {

QImage drawnSymbolImage(const QLabel& label) {
    return label.pixmap().toImage();
}

QImage kitSymbolImage(const QString& name, QivColorToken tint, int size, const QLabel& label) {
    return QivSymbol::pixmap(name, tint, QSize(size, size), label.devicePixelRatioF()).toImage();
}

TEST(BrowserPageSymbolTest, ErrorPageDrawsTheSymbolThatSaysWhatFailed) {
    const BrowserPalette& palette = BrowserPalette::light();
    const struct {
        const char* name;
        BrowserPageError error;
        const char* symbol;
    } rows[] = {
        {"load", BrowserPageError::loadFailed("找不到服务器", std::nullopt), "wifi.exclamationmark"},
        {"certificate", BrowserPageError::certificate(QUrl("https://a.test/")), "lock.trianglebadge.exclamationmark"},
        {"crashed", BrowserPageError::crashed(std::nullopt), "exclamationmark.triangle"},
        {"form", BrowserPageError::formNotResubmitted(QUrl("https://a.test/pay")), "doc.text"},
    };
    BrowserErrorPage::Commands commands;
    commands.canGoBack = [] { return false; };
    std::vector<QImage> drawn;
    for (const auto& row : rows) {
        const QString symbol = QString::fromLatin1(row.symbol);
        EXPECT_EQ(BrowserErrorPage::symbol(row.error), symbol) << row.name;
        EXPECT_FALSE(QivSymbol::resourcePath(symbol).isEmpty()) << row.name << ": the kit draws it";
        BrowserErrorPage page(row.error, commands, palette);
        page.resize(720, 480);
        auto* icon = page.findChild<QLabel*>(QStringLiteral("errorIcon"));
        ASSERT_NE(icon, nullptr) << row.name;
        const QImage image = drawnSymbolImage(*icon);
        EXPECT_FALSE(image.isNull()) << row.name;
        EXPECT_EQ(image, kitSymbolImage(symbol, palette.iconTertiary, 36, *icon)) << row.name;
        // Not a sign that means something else: "no entry" or "copy".
        for (const char* wrong : {"exclamationmark.circle.fill", "doc.on.doc"})
            EXPECT_NE(image, kitSymbolImage(QString::fromLatin1(wrong), palette.iconTertiary, 36, *icon))
                << row.name << " draws " << wrong;
        for (const QImage& other : drawn) EXPECT_NE(image, other) << row.name << " looks like another failure";
        drawn.push_back(image);
        EXPECT_FALSE(showAndGrab(page, QStringLiteral("browser-error-page-symbol-") + row.name).isNull());
    }
}

class IncognitoInfoCardSymbolTest : public BrowserPageFixture {};

TEST_F(IncognitoInfoCardSymbolTest, WhatIsNotKeptIsARingedCheckAndWhoCanStillSeeYouAnOpenEye) {
    auto session = make({.scope = BrowserScope::Incognito, .withRepository = false});
    IncognitoNewTabContent page(*session, BrowserPalette::incognito());
    page.resize(900, 760);
    const auto icons = page.findChildren<QLabel*>(QStringLiteral("infoCardIcon"));
    ASSERT_EQ(icons.size(), 2);
    const QLabel& watched = *icons.at(1);
    EXPECT_EQ(drawnSymbolImage(watched),
              kitSymbolImage(QStringLiteral("eye"), QivColors::DarkIncognito::warningIcon, 13, watched));
    EXPECT_NE(drawnSymbolImage(watched),
              kitSymbolImage(QStringLiteral("eye.slash"), QivColors::DarkIncognito::warningIcon, 13, watched));
    // The first card says what is not kept: a ring with a check, not the bare check.
    const QLabel& kept = *icons.at(0);
    EXPECT_EQ(drawnSymbolImage(kept),
              kitSymbolImage(QStringLiteral("checkmark.circle"), QivColors::DarkIncognito::infoIcon, 13, kept));
    EXPECT_NE(drawnSymbolImage(kept),
              kitSymbolImage(QStringLiteral("checkmark.circle.fill"), QivColors::DarkIncognito::infoIcon, 13, kept));
    EXPECT_FALSE(showAndGrab(page, QStringLiteral("browser-incognito-new-tab-info-cards")).isNull());
}

}  // namespace
}  // namespace qiv::test
