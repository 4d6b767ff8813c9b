#include "BrowserFeature/Views/Pages/Downloads/BrowserDownloadsPage.h"

#include "BrowserFeature/Rules/BrowserDownloadRules.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Views/Pages/Downloads/ActiveDownloadCard.h"
#include "BrowserFeature/Views/Pages/Downloads/BrowserDownloadsText.h"
#include "BrowserFeature/Views/Pages/Downloads/DownloadTextButton.h"
#include "BrowserFeature/Views/Pages/Downloads/FinishedDownloadRow.h"
#include "BrowserFeature/Views/Pages/Downloads/StorageCard.h"
#include "BrowserFeature/Views/Sheets/BrowserSheetText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QTimeZone>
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
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace qiv {
namespace {

using BrowserDownloadsPageKind = BrowserDownloadItem::State::Kind;
namespace Text = BrowserDownloadsText;

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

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
    FilterRow(const QString& title, std::int64_t count, bool selected, const BrowserPalette& palette, QWidget* parent)
        : QAbstractButton(parent), count_(count), selected_(selected), palette_(palette) {
        setText(title);
        setFixedHeight(int(BrowserMetrics::downloadsFilterRowHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setChecked(selected);
        setAccessibleName(title + QStringLiteral("，%1 个").arg(count));
    }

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
    std::int64_t count_;
    bool selected_;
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
        edit_->setPlaceholderText(fromUtf8(Text::searchPlaceholder));
        edit_->setAccessibleName(fromUtf8(Text::searchPlaceholder));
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

// The panel behind the rows of one day.
class GroupCard : public QWidget {
public:
    GroupCard(const BrowserPalette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette_.panelBackground.color());
        painter.drawRoundedRect(QRectF(rect()), BrowserMetrics::downloadsCardRadius,
                                BrowserMetrics::downloadsCardRadius);
    }

private:
    const BrowserPalette& palette_;
};

void addSectionTitle(QVBoxLayout& column, const QString& text, const BrowserPalette& palette, QWidget* parent) {
    auto* title = sheetLabel(text, QivTypography::labelMedium, palette.textTertiary, parent);
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setAccessibleDescription(QStringLiteral("header"));
    column.addWidget(title);
    column.addSpacing(10);
}

// Old views may be running the click that changed the centre: they go later.
void retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
}

}  // namespace

BrowserDownloadsPage::BrowserDownloadsPage(BrowserDownloadCenter& center, BrowserSession& session,
                                           const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), center_(center), session_(session), palette_(palette) {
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
    sideColumn->addWidget(sheetLabel(fromUtf8(Text::pageTitle), QivTypography::pageTitle, palette.textPrimary, side));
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
        auto* note = sheetLabel(fromUtf8(Text::incognitoNote), QivTypography::caption, palette.textTertiary, side);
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
    openFolder_ = new PillButton(fromUtf8(Text::openFolder), palette, this);
    top->addWidget(openFolder_);
    clear_ = new DownloadTextButton(fromUtf8(Text::clearAll), QivTypography::labelMedium, QivColors::Text::danger, this,
                                    14, int(BrowserMetrics::downloadsTopRowHeight));
    top->addWidget(clear_);
    listColumn->addLayout(top);
    list_ = new QScrollArea(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    listColumn->addWidget(list_, 1);
    columns->addLayout(listColumn, 1);

    connect(search_, &QLineEdit::textChanged, this, &BrowserDownloadsPage::rebuildList);
    connect(openFolder_, &QAbstractButton::clicked, &center_, &BrowserDownloadCenter::openDirectory);
    connect(clear_, &QAbstractButton::clicked, this, &BrowserDownloadsPage::confirmClear);
    connect(&center_, &BrowserDownloadCenter::changed, this, &BrowserDownloadsPage::refresh);
    refresh();
}

void BrowserDownloadsPage::confirmWithMessageBox(QWidget* parent, const Confirmation& confirmation,
                                                 std::function<void()> accepted) {
    auto* box = new QMessageBox(QMessageBox::Warning, confirmation.title, confirmation.title, QMessageBox::NoButton,
                                parent);
    box->setInformativeText(confirmation.message);
    auto* destructive = box->addButton(confirmation.action, QMessageBox::DestructiveRole);
    auto* cancel = box->addButton(fromUtf8(Text::cancel), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [destructive, accepted = std::move(accepted)](QAbstractButton* button) {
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
    if (!scopeHasRecords) return fromUtf8(Text::noDownloads);
    if (!query.trimmed().isEmpty()) return fromUtf8(Text::noMatch);
    if (filter == BrowserDownloadFilter::All) return fromUtf8(Text::noDownloads);
    return QStringLiteral("暂无") + fromUtf8(title(filter)) + QStringLiteral("文件");
}

QString BrowserDownloadsPage::emptySubtitle(bool scopeHasRecords, BrowserDownloadFilter filter) {
    return !scopeHasRecords || filter == BrowserDownloadFilter::All ? fromUtf8(Text::emptyHint)
                                                                    : fromUtf8(Text::otherKindHint);
}

BrowserDownloadsPage::Confirmation BrowserDownloadsPage::clearConfirmation() {
    return {fromUtf8(Text::clearTitle), fromUtf8(Text::clearMessage), fromUtf8(Text::clearAction)};
}

BrowserDownloadsPage::Confirmation BrowserDownloadsPage::deleteConfirmation(const std::string& fileName) {
    // The desktop's word for the trash; the name isolated from the sentence.
    const QString name = fileName.empty() ? QString() : QString::fromStdString(BrowserDownloadRules::isolated(fileName));
    return {fromUtf8(Text::deleteTitle), QStringLiteral("「") + name + QStringLiteral("」将移到回收站，并从下载列表中删除。"),
            fromUtf8(Text::deleteAction)};
}

std::vector<QAbstractButton*> BrowserDownloadsPage::filterRows() const {
    std::vector<QAbstractButton*> rows;
    for (int i = 0; i < filterRows_->count(); ++i)
        if (auto* row = qobject_cast<QAbstractButton*>(filterRows_->itemAt(i)->widget())) rows.push_back(row);
    return rows;
}

QWidget* BrowserDownloadsPage::listContent() const {
    return list_->widget();
}

void BrowserDownloadsPage::showEvent(QShowEvent* event) {
    // Files removed or moved outside the browser show as gone.
    center_.refreshFileStates();
    QWidget::showEvent(event);
}

void BrowserDownloadsPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette_.chromeBackground.color());
}

void BrowserDownloadsPage::refresh() {
    const auto records = center_.items(session_.scope());
    clear_->setEnabled(std::any_of(records.begin(), records.end(), [](const auto& r) { return !r.isActive(); }));
    rebuildFilters();
    rebuildList();
}

void BrowserDownloadsPage::setFilter(BrowserDownloadFilter filter) {
    filter_ = filter;
    rebuildFilters();
    rebuildList();
}

void BrowserDownloadsPage::rebuildFilters() {
    while (auto* item = filterRows_->takeAt(0)) {
        retire(item->widget());
        delete item;
    }
    const auto counts = center_.counts(session_.scope());
    for (const auto filter : visibleFilters(counts)) {
        const auto count = counts.find(filter);
        auto* row = new FilterRow(fromUtf8(title(filter)), count == counts.end() ? 0 : count->second, filter == filter_,
                                  palette_, filterHost_);
        connect(row, &QAbstractButton::clicked, this, [this, filter] { setFilter(filter); });
        filterRows_->addWidget(row);
    }
}

void BrowserDownloadsPage::rebuildList() {
    const BrowserScope scope = session_.scope();
    const int scrolled = list_->verticalScrollBar()->value();
    retire(list_->takeWidget());
    const bool empty = center_.filtered(scope, filter_, search_->text().toStdString()).empty();
    auto* content = empty ? buildEmptyState(scope) : buildList(scope);
    list_->setWidget(content);
    // The scroll area fills what it is given; the page's colour shows through.
    content->setAutoFillBackground(false);
    content->show();
    list_->verticalScrollBar()->setValue(scrolled);
}

QWidget* BrowserDownloadsPage::buildList(BrowserScope scope) {
    const auto listed = center_.filtered(scope, filter_, search_->text().toStdString());
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("downloadsList"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 10, 0, 8);
    column->setSpacing(0);

    std::vector<BrowserDownloadItem> running;
    std::copy_if(listed.begin(), listed.end(), std::back_inserter(running), [](const auto& r) { return r.isActive(); });
    if (!running.empty()) {
        addSectionTitle(*column, fromUtf8(Text::running) + QString::number(running.size()), palette_, content);
        for (const auto& record : running) {
            auto* card = new ActiveDownloadCard(center_, record, palette_, content);
            attachMenu(*card, record.id());
            column->addWidget(card);
            column->addSpacing(int(BrowserMetrics::downloadsCardSpacing));
        }
    }
    const auto groups = BrowserDownloadCenter::dayGroups(listed, center_.currentDate(), QTimeZone::systemTimeZone());
    for (const auto& group : groups) {
        addSectionTitle(*column, QString::fromStdString(group.title), palette_, content);
        auto* card = new GroupCard(palette_, content);
        card->setObjectName(QStringLiteral("dayGroup"));
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (std::size_t index = 0; index < group.items.size(); ++index) {
            auto* row = new FinishedDownloadRow(center_, group.items[index], index > 0, palette_, card);
            attachMenu(*row, group.items[index].id());
            rows->addWidget(row);
        }
        column->addWidget(card);
        column->addSpacing(10);
    }
    column->addStretch(1);
    return content;
}

QWidget* BrowserDownloadsPage::buildEmptyState(BrowserScope scope) {
    const bool hasRecords = !center_.items(scope).empty();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 120, 0, 0);
    column->setSpacing(8);
    auto* icon = new QLabel(content);
    icon->setPixmap(QivSymbol::pixmap(QStringLiteral("arrow.down.circle"), palette_.iconTertiary, QSize(32, 32),
                                      devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = sheetLabel(emptyTitle(hasRecords, search_->text(), filter_), QivTypography::cardTitle,
                             palette_.textPrimary, content);
    title->setObjectName(QStringLiteral("emptyTitle"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* subtitle =
        sheetLabel(emptySubtitle(hasRecords, filter_), QivTypography::caption, palette_.textTertiary, content);
    subtitle->setObjectName(QStringLiteral("emptySubtitle"));
    column->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return content;
}

void BrowserDownloadsPage::attachMenu(QWidget& entry, const std::string& id) {
    entry.setContextMenuPolicy(Qt::CustomContextMenu);
    QWidget* at = &entry;
    connect(&entry, &QWidget::customContextMenuRequested, this, [this, at, id](const QPoint& point) {
        QMenu* menu = makeContextMenu(id, this);
        if (!menu) return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at->mapToGlobal(point));
    });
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
        menu->addAction(fromUtf8(Text::open), menu, [&center, id] { center.open(id); });
        menu->addAction(fromUtf8(Text::reveal), menu, [&center, id] { center.showInFileManager(id); });
    }
    if (record.sourceURL) menu->addAction(fromUtf8(Text::copyLink), menu, [this, id] { copyLink(id); });
    menu->addSeparator();
    menu->addAction(fromUtf8(Text::removeRecord), menu, [&center, id] { center.removeRecord(id); });
    if (completed && !center_.state().missingFileIDs.count(id))
        menu->addAction(fromUtf8(Text::deleteFile), menu, [this, id] { confirmDelete(id); });
    return menu;
}

void BrowserDownloadsPage::copyLink(const std::string& id) {
    const BrowserDownloadItem* record = center_.item(id);
    if (!record || !record->sourceURL) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(record->sourceURL->toString(QUrl::FullyEncoded));
    session_.showNotice(fromUtf8(Text::linkCopied));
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
