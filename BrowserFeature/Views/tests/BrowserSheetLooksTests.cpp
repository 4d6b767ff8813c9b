#include "BrowserFeature/Views/Sheets/BrowserSettingsSheet.h"
#include "BrowserFeature/Views/Sheets/ClearDataSheet.h"
#include "BrowserFeature/Views/tests/BrowserSheetsFixture.h"
#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivFade.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QFontMetricsF>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>

namespace qiv::test {
namespace {

QColor sheetLooksPixel(const QImage& image, QPointF at) {
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
}

int sheetLooksBrightness(QColor colour) {
    return colour.red() + colour.green() + colour.blue();
}

class BrowserSheetLooksTests : public BrowserSheetsFixture {
public:
    // Runs the fade-in of the shown card to its end.
    QPropertyAnimation* fadeOf(QWidget* container) {
        return container ? container->findChild<QPropertyAnimation*>() : nullptr;
    }
    void finishFade(QWidget* container) {
        if (auto* fade = fadeOf(container)) fade->setCurrentTime(fade->duration());
    }
};

TEST_F(BrowserSheetLooksTests, EveryCardFadesInToFullOpacityInBothWindows) {
    for (const BrowserScope scope : {BrowserScope::Normal, BrowserScope::Incognito}) {
        build(scope);
        show();
        sheets->present(BrowserModal::settings());
        ASSERT_NE(sheet(), nullptr);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(sheet()->graphicsEffect());
        ASSERT_NE(effect, nullptr) << int(scope);
        EXPECT_LT(effect->opacity(), 1) << int(scope);
        QPropertyAnimation* fade = fadeOf(sheet());
        ASSERT_NE(fade, nullptr) << int(scope);
        EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
        EXPECT_EQ(fade->duration(), QivFade::milliseconds);
        EXPECT_DOUBLE_EQ(fade->endValue().toDouble(), 1);
        finishFade(sheet());
        EXPECT_EQ(sheet()->graphicsEffect(), nullptr) << "drawn as itself once in";

        // Leaving: the host goes at once, a still fades out over the page.
        sheets->dismissModal();
        EXPECT_FALSE(host->isVisible()) << int(scope);
        auto* still = window->findChild<QWidget*>(QStringLiteral("qivFadingStill"));
        ASSERT_NE(still, nullptr) << int(scope);
        EXPECT_TRUE(still->isVisible());
        EXPECT_TRUE(still->testAttribute(Qt::WA_TransparentForMouseEvents));
        const QPointer<QWidget> watched(still);
        auto* out = still->findChild<QAbstractAnimation*>();
        ASSERT_NE(out, nullptr);
        out->setCurrentTime(out->totalDuration());
        turn();
        EXPECT_TRUE(watched.isNull()) << int(scope);
    }
}

TEST_F(BrowserSheetLooksTests, TheChosenRangeLiftsWithTheCardShadow) {
    show();
    sheets->presentClearData();
    auto* view = content<ClearDataSheet>();
    ASSERT_NE(view, nullptr);
    finishFade(sheet());
    QWidget* track = view->rangeButton(BrowserClearRange::All)->parentWidget();
    ASSERT_NE(track, nullptr);
    // The track's widget reaches past its drawn field by the shadow's reach.
    const QMarginsF reach = QivShadowPainter::margins(QivShadows::card());
    const QRect chosen = view->rangeButton(BrowserClearRange::All)->geometry();
    const QRect other = view->rangeButton(BrowserClearRange::LastHour)->geometry();
    EXPECT_GE(track->height() - 1 - chosen.bottom(), reach.bottom() + 3);
    EXPECT_GE(chosen.top(), reach.top() + 3);

    const QImage image = track->grab().toImage();
    const QColor trackFill = BrowserPalette::light().subtleBackground.color();
    // Between the segment's bottom and the field's edge: shadow under the
    // chosen one, the bare field under another.
    const QColor underChosen = sheetLooksPixel(image, QPointF(chosen.center().x(), chosen.bottom() + 2));
    const QColor underOther = sheetLooksPixel(image, QPointF(other.center().x(), other.bottom() + 2));
    EXPECT_LT(sheetLooksBrightness(underChosen), sheetLooksBrightness(trackFill) - 3)
        << underChosen.name().toStdString();
    EXPECT_TRUE(colorsClose(underOther, trackFill, 2)) << underOther.name().toStdString();
    EXPECT_TRUE(colorsClose(sheetLooksPixel(image, QPointF(chosen.left() + 4, chosen.center().y())),
                            BrowserPalette::light().panelBackground.color(), 2));
    showAndGrab(*window, QStringLiteral("clear-data-range-shadow"));

    // Choosing another range moves the pill and its shadow.
    QTest::mouseClick(view->rangeButton(BrowserClearRange::LastHour), Qt::LeftButton);
    const QImage after = track->grab().toImage();
    EXPECT_LT(sheetLooksBrightness(sheetLooksPixel(after, QPointF(other.center().x(), other.bottom() + 2))),
              sheetLooksBrightness(trackFill) - 3);
    EXPECT_TRUE(colorsClose(sheetLooksPixel(after, QPointF(chosen.center().x(), chosen.bottom() + 2)), trackFill, 2));
}

TEST_F(BrowserSheetLooksTests, SettingsUseTheKitsPickerSwitchesAndButton) {
    show();
    sheets->present(BrowserModal::settings());
    auto* view = content<BrowserSettingsSheet>();
    ASSERT_NE(view, nullptr);
    finishFade(sheet());
    BrowserPicker* picker = view->enginePicker();
    EXPECT_EQ(picker->size(), QSize(130, BrowserPicker::height));
    EXPECT_EQ(picker->currentText(), QStringLiteral("默认"));

    // The switches show the preferences: a click asks, the sheets decide.
    const bool before = session->state().preferences.showsSuggestions;
    QivToggle* suggestions = view->suggestionsSwitch();
    EXPECT_EQ(suggestions->isChecked(), before);
    EXPECT_EQ(suggestions->track().size(), QSizeF(QivToggle::trackWidth, QivToggle::trackHeight));
    const QRectF knobBefore = suggestions->knob();
    QTest::mouseClick(suggestions, Qt::LeftButton, {}, suggestions->track().center().toPoint());
    EXPECT_EQ(session->state().preferences.showsSuggestions, !before);
    EXPECT_EQ(suggestions->isChecked(), !before);
    EXPECT_NE(suggestions->knob(), knobBefore) << "the knob moved to the other end";
    EXPECT_EQ(view->newTabSwitch()->isChecked(), session->state().preferences.searchInNewTab);

    // The folder button has the dialog button's padding around its text.
    BrowserDialogButton* open = view->openFolderButton();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->role(), BrowserDialogButton::Role::Secondary);
    const double text = QFontMetricsF(QivTypography::bodyMedium.font()).horizontalAdvance(open->text());
    EXPECT_GE(open->width(), text + 2 * BrowserDialogButton::horizontalPadding);
    EXPECT_EQ(open->geometry().height(), BrowserDialogButton::height);
    // Nothing of the row is pushed out of the card.
    EXPECT_LE(open->mapTo(view, QPoint(open->width(), 0)).x(), view->width());
    EXPECT_LE(picker->mapTo(view, QPoint(picker->width(), 0)).x(), view->width());
    showAndGrab(*window, QStringLiteral("settings-kit-controls"));

    build(BrowserScope::Incognito);
    show();
    sheets->present(BrowserModal::settings());
    auto* dark = content<BrowserSettingsSheet>();
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->suggestionsSwitch()->style().offFill, BrowserPalette::incognito().subtleBackground);
    showAndGrab(*window, QStringLiteral("settings-kit-controls-incognito"));
}

}  // namespace
}  // namespace qiv::test
