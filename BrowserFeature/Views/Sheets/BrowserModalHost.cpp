#include "BrowserFeature/Views/Sheets/BrowserModalHost.h"

#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Views/Kit/BrowserKeyHold.h"
#include "BrowserFeature/Views/Kit/BrowserModalContainer.h"
#include "BrowserFeature/Views/Sheets/BookmarkEditor.h"
#include "BrowserFeature/Views/Sheets/BrowserSettingsSheet.h"
#include "BrowserFeature/Views/Sheets/BrowserTranslationSheet.h"
#include "BrowserFeature/Views/Sheets/ClearDataSheet.h"
#include "BrowserFeature/Views/Sheets/DownloadConfirmView.h"
#include "DesignKit/Views/QivFade.h"

#include <QtCore/QEvent>

namespace qiv {
namespace {

// Ties an editor's typing to one entry: another entry builds a new editor,
// the same entry shown again keeps it. Other sheets are one per kind.
QString identity(const BrowserModal& modal, const BrowserSheets& sheets) {
    const QString entry =
        modal.draft.original ? modal.draft.original->toString(QUrl::FullyEncoded) : QStringLiteral("new");
    switch (modal.kind) {
        case BrowserModal::Kind::Bookmark: return QStringLiteral("bookmark:") + entry;
        case BrowserModal::Kind::Shortcut: return QStringLiteral("shortcut-") + entry;
        case BrowserModal::Kind::Translation:
            return QStringLiteral("translation:") + QString::number(quintptr(sheets.translation()));
        case BrowserModal::Kind::ClearData: return QStringLiteral("clearData");
        case BrowserModal::Kind::Settings: return QStringLiteral("settings");
    }
    return {};
}

int cardWidth(BrowserModal::Kind kind) {
    switch (kind) {
        case BrowserModal::Kind::Bookmark:
        case BrowserModal::Kind::Shortcut: return 420;
        case BrowserModal::Kind::Translation: return 560;
        case BrowserModal::Kind::ClearData:
        case BrowserModal::Kind::Settings: return 460;
    }
    return 460;
}

}  // namespace

void BrowserModalHost::discard(BrowserModalContainer*& container) {
    if (!container) return;
    hold_->keepKeyboard(*container);
    // It leaves at once; only a still of it fades out over the page.
    QivFade::outStill(*container, *parentWidget());
    container->hide();
    // Later, since the press that closed it may still be running in it.
    container->deleteLater();
    container = nullptr;
}

BrowserModalHost::BrowserModalHost(BrowserSheets& sheets, const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), sheets_(sheets), palette_(palette), hold_(new BrowserKeyHold(*this, [this]() -> QWidget* {
          return confirmation_ ? confirmation_ : static_cast<QWidget*>(sheet_);
      })) {
    setObjectName(QStringLiteral("browserModalHost"));
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    connect(&sheets_, &BrowserSheets::changed, this, [this] { refresh(); });
    if (auto* downloads = sheets_.downloads())
        connect(downloads, &BrowserDownloadCenter::changed, this, [this] { refresh(); });
    refresh();
}

bool BrowserModalHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void BrowserModalHost::refresh() {
    refreshSheet();
    refreshConfirmation();
    const bool shows = sheet_ || confirmation_;
    setVisible(shows);
    if (shows) raise();
    // The sheet beneath a confirmation takes neither clicks nor keys.
    if (sheet_) sheet_->setEnabled(!confirmation_);
    if (confirmation_) confirmation_->raise();
}

void BrowserModalHost::refreshSheet() {
    const auto modal = sheets_.modal();
    const QString wanted = modal ? identity(*modal, sheets_) : QString();
    if (wanted == sheetIdentity_ && (sheet_ != nullptr) == modal.has_value()) return;
    // Replaced in one step: the old card goes as the new one comes.
    discard(sheet_);
    sheetIdentity_ = wanted;
    if (!modal) return;

    QWidget* content = nullptr;
    switch (modal->kind) {
        case BrowserModal::Kind::Bookmark:
        case BrowserModal::Kind::Shortcut:
            content = new BookmarkEditor(sheets_,
                                         modal->kind == BrowserModal::Kind::Bookmark ? BookmarkEditor::Kind::Bookmark
                                                                                     : BookmarkEditor::Kind::Shortcut,
                                         modal->draft, palette_);
            break;
        case BrowserModal::Kind::Translation:
            if (auto* translation = sheets_.translation())
                content = new BrowserTranslationSheet(
                    *translation, [this] { sheets_.dismissModal(); }, palette_);
            else
                content = new QWidget;  // Drawn as an empty card.
            break;
        case BrowserModal::Kind::ClearData: content = new ClearDataSheet(sheets_.clearData(), sheets_, palette_); break;
        case BrowserModal::Kind::Settings: content = new BrowserSettingsSheet(sheets_, palette_); break;
    }
    sheet_ = new BrowserModalContainer(
        cardWidth(modal->kind), [this] { sheets_.dismissModal(); }, content, palette_, this);
    sheet_->setObjectName(QStringLiteral("sheet"));
    sheet_->setGeometry(rect());
    sheet_->show();
    QivFade::in(*sheet_);
    sheet_->setFocus();
}

void BrowserModalHost::refreshConfirmation() {
    auto* downloads = sheets_.downloads();
    const auto pending = downloads ? downloads->confirmation(sheets_.scope()) : std::nullopt;
    const std::string wanted = pending ? pending->id : std::string();
    if (wanted == confirmationID_ && (confirmation_ != nullptr) == pending.has_value()) return;
    // The next waiting download gets a dialog of its own.
    discard(confirmation_);
    confirmationID_ = wanted;
    if (!pending) {
        if (sheet_) sheet_->setFocus();
        return;
    }
    const std::string id = pending->id;
    auto cancel = [downloads, id] { downloads->cancelConfirmation(id); };
    auto* view = new DownloadConfirmView(
        *pending, [downloads, id] { downloads->confirmDownload(id); }, cancel, palette_);
    confirmation_ = new BrowserModalContainer(420, cancel, view, palette_, this);
    confirmation_->setObjectName(QStringLiteral("downloadConfirmation"));
    confirmation_->setGeometry(rect());
    confirmation_->show();
    QivFade::in(*confirmation_);
    confirmation_->setFocus();
}

}  // namespace qiv
