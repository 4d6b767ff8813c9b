#include "BrowserFeature/Views/Sheets/BrowserSettingsSheet.h"

#include "BrowserFeature/Preferences/BrowserSearchEngineChoice.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Kit/BrowserPicker.h"
#include "BrowserFeature/Views/Sheets/BrowserSheetText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivToggle.h"

#include <QtGui/QFontMetricsF>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace qiv {
namespace {

constexpr int contentWidth = 460 - 2 * 24;

// A row: the title over its optional detail, a space of at least 12, the control.
QLabel* browserSettingsSheetRow(QVBoxLayout& rows, const QString& title, const QString& detail, QWidget* control,
                                const BrowserPalette& palette, QWidget* parent) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(sheetLabel(title, QivTypography::bodyMedium, palette.textPrimary, parent));
    auto* detailLabel = sheetLabel(detail, QivTypography::caption, palette.textTertiary, parent);
    texts->addWidget(detailLabel);
    line->addLayout(texts, 1);
    line->addWidget(control, 0, Qt::AlignVCenter);
    rows.addLayout(line);
    return detailLabel;
}

QPushButton* link(const QString& text, QivColorToken colour, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    qivTextStyle(*button, QivTypography::labelMedium);
    qivForeground(*button, colour);
    return button;
}

// The kit's switch; its off track takes the palette's quiet colours in the
// dark set, where the kit's light one would glare.
QivToggle* browserSettingsSheetToggle(const QString& name, const BrowserPalette& palette, QWidget* parent) {
    const QivToggleStyle style =
        palette.isDark ? QivToggleStyle{palette.subtleBackground, palette.divider} : QivToggleStyle::standard();
    return new QivToggle(name, style, parent);
}

}  // namespace

BrowserSettingsSheet::BrowserSettingsSheet(BrowserSheets& sheets, const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), sheets_(sheets) {
    setAccessibleName(BrowserStrings::settingsTitle());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(16);
    root->addWidget(sheetLabel(BrowserStrings::settingsTitle(), QivTypography::pageTitle, palette.textPrimary, this));

    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    engine_ = new BrowserPicker(palette, this);
    engine_->setAccessibleName(BrowserStrings::settingsSearchEngine());
    engine_->setFixedWidth(130);
    for (const auto choice : allSearchEngineChoices) engine_->addItem(title(choice), int(choice));
    connect(engine_, &QComboBox::activated, this, [this](int index) {
        auto preferences = sheets_.preferences();
        preferences.engine = BrowserSearchEngineChoice(engine_->itemData(index).toInt());
        sheets_.setPreferences(preferences);
    });
    engineDetail_ =
        browserSettingsSheetRow(*rows, BrowserStrings::settingsSearchEngine(), QString(), engine_, palette, this);
    rows->addWidget(sheetDivider(palette.divider, this));

    // A switch shows the preferences' value: a click asks for the other one.
    suggestions_ = browserSettingsSheetToggle(BrowserStrings::settingsSuggestions(), palette, this);
    connect(suggestions_, &QAbstractButton::clicked, this, [this] {
        auto preferences = sheets_.preferences();
        preferences.showsSuggestions = !suggestions_->isChecked();
        sheets_.setPreferences(preferences);
    });
    browserSettingsSheetRow(*rows, BrowserStrings::settingsSuggestions(), BrowserStrings::settingsSuggestionsDetail(),
                            suggestions_, palette, this);
    rows->addWidget(sheetDivider(palette.divider, this));

    newTab_ = browserSettingsSheetToggle(BrowserStrings::settingsNewTabResults(), palette, this);
    connect(newTab_, &QAbstractButton::clicked, this, [this] {
        auto preferences = sheets_.preferences();
        preferences.searchInNewTab = !newTab_->isChecked();
        sheets_.setPreferences(preferences);
    });
    browserSettingsSheetRow(*rows, BrowserStrings::settingsNewTabResults(), QString(), newTab_, palette, this)->hide();

    if (auto* downloads = sheets_.downloads(); downloads && sheets_.scope() == BrowserScope::Normal) {
        rows->addWidget(sheetDivider(palette.divider, this));
        openFolder_ = new BrowserDialogButton(
            BrowserStrings::settingsOpenFolder(), BrowserDialogButton::Role::Secondary, true,
            [this] {
                if (auto* centre = sheets_.downloads()) centre->openDirectory();
            },
            palette, this);
        folder_ = browserSettingsSheetRow(*rows, BrowserStrings::settingsDownloadFolder(), QString(), openFolder_,
                                          palette, this);
        folder_->setObjectName(QStringLiteral("downloadFolder"));
    }
    root->addLayout(rows);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    if (sheets_.scope() == BrowserScope::Normal) {
        clearData_ = link(BrowserStrings::settingsClearData(), QivColors::Text::danger, this);
        connect(clearData_, &QPushButton::clicked, this, [this] { sheets_.presentClearData(); });
        footer->addWidget(clearData_);
    }
    if (sheets_.canOpenSettings()) {
        more_ =
            link(BrowserStrings::settingsMore(), palette.isDark ? palette.textPrimary : QivColors::Text::brand, this);
        more_->setToolTip(BrowserStrings::settingsMoreHelp());
        connect(more_, &QPushButton::clicked, this, [this] {
            // Closing the sheet takes this view away: the rest goes through a reference.
            auto& sheets = sheets_;
            sheets.dismissModal();
            sheets.openSettings();
        });
        footer->addWidget(more_);
    }
    footer->addStretch(1);
    done_ = new BrowserDialogButton(
        BrowserStrings::settingsDone(), BrowserDialogButton::Role::Primary, true, [this] { sheets_.dismissModal(); },
        palette, this);
    done_->setKey(BrowserDialogButton::Key::Default);
    footer->addWidget(done_);
    root->addLayout(footer);

    connect(&sheets_, &BrowserSheets::changed, this, [this] { refresh(); });
    refresh();
}

void BrowserSettingsSheet::refresh() {
    const auto preferences = sheets_.preferences();
    engine_->setCurrentIndex(engine_->findData(int(preferences.engine)));
    const bool byServer = preferences.engine == BrowserSearchEngineChoice::Server;
    engineDetail_->setText(byServer ? BrowserStrings::settingsEngineByServerOpen() +
                                          QString::fromStdString(sheets_.configuredEngineName()) +
                                          BrowserStrings::settingsEngineByServerClose()
                                    : QString());
    engineDetail_->setVisible(byServer);
    suggestions_->setChecked(preferences.showsSuggestions);
    newTab_->setChecked(preferences.searchInNewTab);
    if (folder_) {
        if (auto* downloads = sheets_.downloads()) {
            const double room = contentWidth - openFolder_->sizeHint().width() - 12;
            folder_->setText(
                QFontMetricsF(folder_->font())
                    .elidedText(QString::fromStdString(downloads->directoryDisplay()), Qt::ElideMiddle, room));
        }
    }
}

}  // namespace qiv
