#include "BrowserFeature/Views/Sheets/BookmarkEditor.h"

#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Sheets/BrowserSheetText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace qiv {
namespace {

QLineEdit* field(QVBoxLayout& root, const QString& label, const QString& text, const BrowserPalette& palette,
                 QWidget* parent) {
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(sheetLabel(label, QivTypography::labelMedium, palette.textSecondary, parent));
    auto* edit = new QLineEdit(text, parent);
    edit->setAccessibleName(label);
    edit->setFixedHeight(36);
    edit->setFrame(false);
    edit->setTextMargins(12, 0, 12, 0);
    qivTextStyle(*edit, QivTypography::body);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border-radius: 10px; }")
                            .arg(palette.subtleBackground.color().name(QColor::HexArgb),
                                 palette.textPrimary.color().name(QColor::HexArgb)));
    column->addWidget(edit);
    root.addLayout(column);
    return edit;
}

}  // namespace

BookmarkEditor::BookmarkEditor(BrowserSheets& sheets, Kind kind, BrowserBookmarkDraft draft,
                               const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), sheets_(sheets), kind_(kind), draft_(std::move(draft)) {
    setAccessibleName(title());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(14);
    root->addWidget(sheetLabel(title(), QivTypography::pageTitle, palette.textPrimary, this));
    name_ = field(*root, BrowserStrings::editorName(), draft_.title, palette, this);
    address_ = field(*root, BrowserStrings::editorAddress(), draft_.urlText, palette, this);
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { draft_.title = text; });
    connect(address_, &QLineEdit::textEdited, this, [this](const QString& text) { draft_.urlText = text; });

    errorLine_ = sheetLabel(QString(), QivTypography::caption, QivColors::Text::danger, this);
    errorLine_->setWordWrap(true);
    errorLine_->hide();
    root->addWidget(errorLine_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    if (draft_.original) {
        remove_ = new QPushButton(
            kind_ == Kind::Bookmark ? BrowserStrings::editorDelete() : BrowserStrings::editorRemove(), this);
        remove_->setFlat(true);
        remove_->setCursor(Qt::PointingHandCursor);
        qivTextStyle(*remove_, QivTypography::bodyMedium);
        qivForeground(*remove_, QivColors::Text::danger);
        connect(remove_, &QPushButton::clicked, this, [this] { remove(); });
        buttons->addWidget(remove_);
    }
    buttons->addStretch(1);
    cancel_ = BrowserDialogButton::cancel([this] { sheets_.dismissModal(); }, palette, this);
    buttons->addWidget(cancel_);
    done_ = new BrowserDialogButton(
        BrowserStrings::editorDone(), BrowserDialogButton::Role::Primary, true, [this] { save(); }, palette, this);
    // Its Return reaches the fields too, so a field needs no handler of its own.
    done_->setKey(BrowserDialogButton::Key::Default);
    buttons->addWidget(done_);
    root->addLayout(buttons);
}

QString BookmarkEditor::title() const {
    return (draft_.original ? BrowserStrings::editorEdit() : BrowserStrings::editorAdd()) +
           (kind_ == Kind::Bookmark ? BrowserStrings::editorBookmark() : BrowserStrings::editorShortcut());
}

void BookmarkEditor::save() {
    // A success closes the sheet; the host lets go of this editor later.
    error_ = kind_ == Kind::Shortcut ? sheets_.saveShortcut(draft_) : sheets_.saveBookmark(draft_);
    errorLine_->setText(error_.value_or(QString()));
    errorLine_->setVisible(error_.has_value());
}

void BookmarkEditor::remove() {
    if (!draft_.original) return;
    const QUrl original = *draft_.original;
    if (kind_ == Kind::Shortcut) {
        sheets_.dismissModal();
        sheets_.removeShortcut(original);
        return;
    }
    sheets_.removeBookmark(original);
}

}  // namespace qiv
