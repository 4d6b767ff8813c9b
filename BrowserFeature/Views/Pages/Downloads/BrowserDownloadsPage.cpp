#include "BrowserFeature/Views/Pages/Downloads/BrowserDownloadsPage.h"

#include "BrowserFeature/Rules/BrowserDownloadRules.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Pages/Downloads/DownloadListView.h"
#include "BrowserFeature/Views/Pages/Downloads/DownloadTextButton.h"
#include "BrowserFeature/Views/Pages/Downloads/StorageCard.h"
#include "BrowserFeature/Views/Sheets/BrowserSheetText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivPlainText.h"

#include <QtGui/QClipboard>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedLayout>

#include <algorithm>
#include <cmath>

namespace qiv {
namespace {

using BrowserDownloadsPageKind = BrowserDownloadItem::State::Kind;

void drawCapsule(QPainter& painter, const QRectF& bounds, const BrowserPalette& palette) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inside = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(palette.panelBackground.color());
    painter.setPen(QPen(palette.divider.color(), 1));
    painter.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
}

// One kind filter of the side column with its count.
class FilterRow : public QAbstractButton {
public:
    FilterRow(BrowserDownloadFilter filter, const BrowserPalette& palette, QWidget* parent)
        : QAbstractButton(parent), filter_(filter), palette_(palette) {
        setText(title(filter));
        setFixedHeight(int(BrowserMetrics::downloadsFilterRowHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
    }

    // Kept across changes, so a focused filter keeps the focus.
    void present(std::int64_t count, bool selected) {
        if (count == count_ && selected == selected_ && !accessibleName().isEmpty()) return;
        count_ = count;
        selected_ = selected;
        setChecked(selected);
        setAccessibleName(text() + BrowserStrings::downloadsFilterCount().arg(count));
        update();
    }

    BrowserDownloadFilter filter() const { return filter_; }

    std::int64_t count() const { return count_; }
    QSize sizeHint() const override { return {int(BrowserMetrics::downloadsSideWidth), height()}; }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected_ || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette_.hoverBackground.color());
            painter.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        const QivColorToken strong = palette_.isDark ? palette_.textPrimary : QivColors::Text::brand;
        const QRectF inside = QRectF(rect()).adjusted(12, 0, -12, 0);
        qivTextStyle(painter, QivTypography::caption);
        qivForeground(painter, selected_ ? strong : palette_.textTertiary);
        const QString number = QString::number(count_);
        painter.drawText(inside, Qt::AlignRight | Qt::AlignVCenter, number);
        const double numberWidth = painter.fontMetrics().horizontalAdvance(number) + 8;
        qivTextStyle(painter, selected_ ? QivTypography::bodyMedium : QivTypography::body);
        qivForeground(painter, selected_ ? strong : palette_.textSecondary);
        const QRectF titleFrame = inside.adjusted(0, 0, -numberWidth, 0);
        painter.drawText(titleFrame, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(titleFrame.width())));
    }

private:
    BrowserDownloadFilter filter_;
    std::int64_t count_ = 0;
    bool selected_ = false;
    const BrowserPalette& palette_;
};

// The capsule of the search field: magnifier and a borderless line edit.
class SearchField : public QWidget {
public:
    SearchField(const BrowserPalette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {
        setFixedHeight(int(BrowserMetrics::downloadsTopRowHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(15, 0, 15, 0);
        row->setSpacing(8);
        auto* icon = new QLabel(this);
        icon->setPixmap(QivSymbol::pixmap(QStringLiteral("magnifyingglass"), palette.iconTertiary, QSize(12, 12),
                                          devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        edit_ = new QLineEdit(this);
        edit_->setFrame(false);
        edit_->setPlaceholderText(BrowserStrings::downloadsSearchPlaceholder());
        edit_->setAccessibleName(BrowserStrings::downloadsSearchPlaceholder());
        qivTextStyle(*edit_, QivTypography::caption);
        QPalette colours = edit_->palette();
        colours.setColor(QPalette::Base, Qt::transparent);
        colours.setColor(QPalette::Text, palette.textPrimary.color());
        colours.setColor(QPalette::PlaceholderText, palette.textTertiary.color());
        edit_->setPalette(colours);
        row->addWidget(edit_, 1);
    }

    QLineEdit* edit() const { return edit_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawCapsule(painter, QRectF(rect()), palette_);
    }

private:
    const BrowserPalette& palette_;
    QLineEdit* edit_;
};

// A capsule button with a title.
class PillButton : public QAbstractButton {
public:
    PillButton(const QString& title, const BrowserPalette& palette, QWidget* parent)
        : QAbstractButton(parent), palette_(palette) {
        setText(title);
        qivTextStyle(*this, QivTypography::labelMedium);
        setFixedHeight(int(BrowserMetrics::downloadsTopRowHeight));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override {
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 30, height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (isDown()) painter.setOpacity(0.7);
        drawCapsule(painter, QRectF(rect()), palette_);
        painter.setFont(font());
        qivForeground(painter, palette_.textPrimary);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    const BrowserPalette& palette_;
};

// Old views may be running the click that changed the centre: they go later.
void retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
}

}  // namespace

BrowserDownloadsPage::BrowserDownloadsPage(BrowserDownloadCenter& center, BrowserSession& session,
                                           const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), center_(center), session_(session), palette_(palette), model_(center, session.scope()) {
    const BrowserScope scope = session.scope();
    auto* columns = new QHBoxLayout(this);
    const int inset = int(BrowserMetrics::downloadsInset);
    columns->setContentsMargins(inset, inset, inset, inset);
    columns->setSpacing(int(BrowserMetrics::downloadsColumnSpacing));

    auto* side = new QWidget(this);
    side->setFixedWidth(int(BrowserMetrics::downloadsSideWidth));
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    sideColumn->addWidget(
        sheetLabel(BrowserStrings::downloadsPageTitle(), QivTypography::pageTitle, palette.textPrimary, side));
    sideColumn->addSpacing(14);
    filterHost_ = new QWidget(side);
    filterRows_ = new QVBoxLayout(filterHost_);
    filterRows_->setContentsMargins(0, 0, 0, 0);
    filterRows_->setSpacing(int(BrowserMetrics::downloadsFilterRowSpacing));
    sideColumn->addWidget(filterHost_);
    sideColumn->addSpacing(16);
    sideColumn->addStretch(1);
    if (scope == BrowserScope::Normal) {
        storage_ = new StorageCard(center, palette, side);
        sideColumn->addWidget(storage_);
    } else {
        auto* note =
            sheetLabel(BrowserStrings::downloadsIncognitoNote(), QivTypography::caption, palette.textTertiary, side);
        note->setObjectName(QStringLiteral("incognitoNote"));
        note->setWordWrap(true);
        sideColumn->addWidget(note);
    }
    columns->addWidget(side);

    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* field = new SearchField(palette, this);
    search_ = field->edit();
    top->addWidget(field, 1);
    openFolder_ = new PillButton(BrowserStrings::downloadsOpenFolder(), palette, this);
    top->addWidget(openFolder_);
    clear_ = new DownloadTextButton(BrowserStrings::downloadsClearAll(), QivTypography::labelMedium,
                                    QivColors::Text::danger, this, 14, int(BrowserMetrics::downloadsTopRowHeight));
    top->addWidget(clear_);
    listColumn->addLayout(top);
    content_ = new QStackedLayout;
    auto* stack = content_;
    list_ = new DownloadListView(model_, center_, palette_, this);
    stack->addWidget(list_);
    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("emptyState"));
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, 120, 0, 0);
    emptyColumn->setSpacing(8);
    auto* icon = new QLabel(empty_);
    icon->setPixmap(QivSymbol::pixmap(QStringLiteral("arrow.down.circle"), palette_.iconTertiary, QSize(32, 32),
                                      devicePixelRatioF()));
    emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
    emptyTitle_ = sheetLabel(QString(), QivTypography::cardTitle, palette_.textPrimary, empty_);
    emptyTitle_->setObjectName(QStringLiteral("emptyTitle"));
    emptyColumn->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    emptySubtitle_ = sheetLabel(QString(), QivTypography::caption, palette_.textTertiary, empty_);
    emptySubtitle_->setObjectName(QStringLiteral("emptySubtitle"));
    emptyColumn->addWidget(emptySubtitle_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    stack->addWidget(empty_);
    listColumn->addLayout(stack, 1);
    columns->addLayout(listColumn, 1);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.setQuery(text);
        showEmptyState();
    });
    connect(list_, &DownloadListView::menuRequested, this, &BrowserDownloadsPage::popUpMenu);
    // The answer, when nothing can open the folder, shows in this page's window.
    connect(openFolder_, &QAbstractButton::clicked, this, [this] { center_.openDirectory(session_.scope()); });
    connect(clear_, &QAbstractButton::clicked, this, &BrowserDownloadsPage::confirmClear);
    connect(&center_, &BrowserDownloadCenter::changed, this, &BrowserDownloadsPage::refresh);
    refresh();
}

void BrowserDownloadsPage::confirmWithMessageBox(QWidget* parent, const Confirmation& confirmation,
                                                 std::function<void()> accepted) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, confirmation.title, confirmation.title, QMessageBox::NoButton, parent);
    box->setInformativeText(confirmation.message);
    qivPlainMessageBox(*box);
    auto* destructive = box->addButton(confirmation.action, QMessageBox::DestructiveRole);
    auto* cancel = box->addButton(BrowserStrings::downloadsCancel(), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [destructive, accepted = std::move(accepted)](QAbstractButton* button) {
                         if (button == destructive) accepted();
                     });
    box->open();
}

std::vector<BrowserDownloadFilter> BrowserDownloadsPage::visibleFilters(
    const std::map<BrowserDownloadFilter, std::int64_t>& counts) {
    std::vector<BrowserDownloadFilter> shown;
    for (const auto filter : allBrowserDownloadFilters) {
        const auto count = counts.find(filter);
        if (filter == BrowserDownloadFilter::Other && (count == counts.end() || count->second <= 0)) continue;
        shown.push_back(filter);
    }
    return shown;
}

QString BrowserDownloadsPage::emptyTitle(bool scopeHasRecords, const QString& query, BrowserDownloadFilter filter) {
    if (!scopeHasRecords) return BrowserStrings::downloadsNoDownloads();
    if (!query.trimmed().isEmpty()) return BrowserStrings::downloadsNoMatch();
    if (filter == BrowserDownloadFilter::All) return BrowserStrings::downloadsNoDownloads();
    return BrowserStrings::downloadsNoFilePrefix() + title(filter) + BrowserStrings::downloadsNoFileSuffix();
}

QString BrowserDownloadsPage::emptySubtitle(bool scopeHasRecords, BrowserDownloadFilter filter) {
    return !scopeHasRecords || filter == BrowserDownloadFilter::All ? BrowserStrings::downloadsEmptyHint()
                                                                    : BrowserStrings::downloadsOtherKindHint();
}

BrowserDownloadsPage::Confirmation BrowserDownloadsPage::clearConfirmation() {
    return {BrowserStrings::downloadsClearTitle(), BrowserStrings::downloadsClearMessage(),
            BrowserStrings::downloadsClearAction()};
}

BrowserDownloadsPage::Confirmation BrowserDownloadsPage::deleteConfirmation(const std::string& fileName) {
    // The desktop's word for the trash; the name isolated from the sentence.
    const QString name =
        fileName.empty() ? QString() : QString::fromStdString(BrowserDownloadRules::isolated(fileName));
    return {BrowserStrings::downloadsDeleteTitle(),
            BrowserStrings::downloadsDeleteMessageOpen() + name + BrowserStrings::downloadsDeleteMessageClose(),
            BrowserStrings::downloadsDeleteAction()};
}

std::vector<QAbstractButton*> BrowserDownloadsPage::filterRows() const {
    std::vector<QAbstractButton*> rows;
    for (int i = 0; i < filterRows_->count(); ++i)
        if (auto* row = qobject_cast<QAbstractButton*>(filterRows_->itemAt(i)->widget())) rows.push_back(row);
    return rows;
}

QAbstractScrollArea* BrowserDownloadsPage::listArea() const {
    return list_;
}

void BrowserDownloadsPage::showEvent(QShowEvent* event) {
    // Files removed or moved outside the browser show as gone.
    center_.refreshFileStates();
    // Day titles move on at midnight.
    model_.refresh();
    QWidget::showEvent(event);
}

void BrowserDownloadsPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette_.chromeBackground.color());
}

void BrowserDownloadsPage::refresh() {
    const auto records = center_.items(session_.scope());
    clear_->setEnabled(std::any_of(records.begin(), records.end(), [](const auto& r) { return !r.isActive(); }));
    showFilters();
    showEmptyState();
}

void BrowserDownloadsPage::setFilter(BrowserDownloadFilter filter) {
    model_.setFilter(filter);
    showFilters();
    showEmptyState();
}

void BrowserDownloadsPage::showFilters() {
    const auto counts = center_.counts(session_.scope());
    const auto shown = visibleFilters(counts);
    std::vector<FilterRow*> rows;
    for (int i = 0; i < filterRows_->count(); ++i)
        if (auto* row = dynamic_cast<FilterRow*>(filterRows_->itemAt(i)->widget())) rows.push_back(row);
    const bool same =
        std::equal(rows.begin(), rows.end(), shown.begin(), shown.end(),
                   [](const FilterRow* row, BrowserDownloadFilter filter) { return row->filter() == filter; });
    if (!same) {
        // Only when "其他" comes or goes.
        while (auto* item = filterRows_->takeAt(0)) {
            retire(item->widget());
            delete item;
        }
        rows.clear();
        for (const auto filter : shown) {
            auto* row = new FilterRow(filter, palette_, filterHost_);
            connect(row, &QAbstractButton::clicked, this, [this, filter] { setFilter(filter); });
            filterRows_->addWidget(row);
            rows.push_back(row);
        }
    }
    for (auto* row : rows) {
        const auto count = counts.find(row->filter());
        row->present(count == counts.end() ? 0 : count->second, row->filter() == model_.filter());
    }
}

void BrowserDownloadsPage::showEmptyState() {
    const bool empty = model_.rowCount() == 0;
    const bool hasRecords = !center_.items(session_.scope()).empty();
    emptyTitle_->setText(emptyTitle(hasRecords, search_->text(), model_.filter()));
    emptySubtitle_->setText(emptySubtitle(hasRecords, model_.filter()));
    content_->setCurrentWidget(empty ? empty_ : static_cast<QWidget*>(list_));
}

void BrowserDownloadsPage::popUpMenu(const std::string& id, const QPoint& globalPosition) {
    QMenu* menu = makeContextMenu(id, this);
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

QMenu* BrowserDownloadsPage::makeContextMenu(const std::string& id, QWidget* parent) {
    const BrowserDownloadItem* found = center_.item(id);
    if (!found) return nullptr;
    const BrowserDownloadItem record = *found;
    const bool completed = record.state.kind() == BrowserDownloadsPageKind::Completed;
    BrowserDownloadCenter& center = center_;
    auto* menu = new QMenu(parent);
    if (completed) {
        // The centre reveals a dangerous file instead of opening it.
        menu->addAction(BrowserStrings::downloadsOpen(), menu, [&center, id] { center.open(id); });
        menu->addAction(BrowserStrings::downloadsReveal(), menu, [&center, id] { center.showInFileManager(id); });
    }
    if (record.sourceURL) menu->addAction(BrowserStrings::downloadsCopyLink(), menu, [this, id] { copyLink(id); });
    menu->addSeparator();
    menu->addAction(BrowserStrings::downloadsRemoveRecord(), menu, [&center, id] { center.removeRecord(id); });
    if (completed && !center_.state().missingFileIDs.count(id))
        menu->addAction(BrowserStrings::downloadsDeleteFile(), menu, [this, id] { confirmDelete(id); });
    return menu;
}

void BrowserDownloadsPage::copyLink(const std::string& id) {
    const BrowserDownloadItem* record = center_.item(id);
    if (!record || !record->sourceURL) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(record->sourceURL->toString(QUrl::FullyEncoded));
    session_.notices().show(BrowserStrings::downloadsLinkCopied());
}

void BrowserDownloadsPage::confirmClear() {
    BrowserDownloadCenter& center = center_;
    const BrowserScope scope = session_.scope();
    confirm_(this, clearConfirmation(), [&center, scope] { center.clearFinished(scope); });
}

void BrowserDownloadsPage::confirmDelete(const std::string& id) {
    const BrowserDownloadItem* record = center_.item(id);
    if (!record) return;
    BrowserDownloadCenter& center = center_;
    // A record removed meanwhile is ignored by the centre.
    confirm_(this, deleteConfirmation(record->fileName), [&center, id] { center.deleteFile(id); });
}

}  // namespace qiv
