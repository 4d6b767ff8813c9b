#include "BrowserFeature/Downloads/BrowserDownloadListModel.h"

#include "BrowserFeature/Rules/BrowserDownloadRules.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qiv {
namespace {

using StateKind = BrowserDownloadItem::State::Kind;

BrowserDownloadListRow header(QString key, QString title) {
    BrowserDownloadListRow row;
    row.key = std::move(key);
    row.kind = BrowserDownloadListRow::Kind::Header;
    row.title = std::move(title);
    return row;
}

}  // namespace

BrowserDownloadListModel::BrowserDownloadListModel(BrowserDownloadCenter& center, BrowserScope scope, QObject* parent)
    : KeyedListModel(parent), center_(center), scope_(scope) {
    connect(&center_, &BrowserDownloadCenter::changed, this, &BrowserDownloadListModel::refresh);
    refresh();
}

double BrowserDownloadListModel::fraction(const BrowserDownloadItem& item) {
    if (item.totalBytes < 1) return 0;
    const double share = double(item.receivedBytes) / double(item.totalBytes);
    return std::isnan(share) ? 0 : std::clamp(share, 0.0, 1.0);
}

bool BrowserDownloadListModel::indeterminate(const BrowserDownloadItem& item) {
    return item.totalBytes < 1;
}

std::optional<QString> BrowserDownloadListModel::statusMark(const BrowserDownloadItem& item) {
    if (item.state.kind() == StateKind::Paused) return BrowserStrings::downloadsPaused();
    if (indeterminate(item)) return std::nullopt;
    // Rounded down in whole numbers, so a download one byte short never reads
    // 100 and 29 of 100 never reads 28 through a binary fraction.
    const auto received = std::clamp<std::int64_t>(item.receivedBytes, 0, item.totalBytes);
    const std::int64_t percent = received <= std::numeric_limits<std::int64_t>::max() / 100
                                     ? received * 100 / item.totalBytes
                                     : received / (item.totalBytes / 100);
    return QStringLiteral("%1%").arg(percent);
}

BrowserDownloadListRow::Action BrowserDownloadListModel::action(const BrowserDownloadItem& item, bool missing) {
    using Action = Row::Action;
    switch (item.state.kind()) {
        case StateKind::Downloading:
        case StateKind::Paused: return Action::None;
        case StateKind::Completed:
            if (missing) return Action::MissingMark;
            return BrowserDownloadRules::isDangerous(item.fileName) ? Action::Reveal : Action::Open;
        case StateKind::Cancelled:
        case StateKind::Failed: return item.sourceURL || item.canResume ? Action::Retry : Action::None;
    }
    return Action::None;
}

QString BrowserDownloadListModel::actionTitle(Row::Action action) {
    switch (action) {
        case Row::Action::None: return {};
        case Row::Action::MissingMark: return BrowserStrings::downloadsFileGone();
        case Row::Action::Reveal: return BrowserStrings::downloadsReveal();
        case Row::Action::Open: return BrowserStrings::downloadsOpen();
        case Row::Action::Retry: return BrowserStrings::downloadsRetry();
    }
    return {};
}

void BrowserDownloadListModel::setFilter(BrowserDownloadFilter filter) {
    if (filter == filter_) return;
    filter_ = filter;
    refresh();
}

void BrowserDownloadListModel::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    refresh();
}

BrowserDownloadListRow BrowserDownloadListModel::line(const BrowserDownloadItem& item, Row::Kind kind) const {
    Row row;
    row.key = QString::fromStdString(item.id());
    row.kind = kind;
    row.title = QString::fromStdString(item.fileName);
    row.id = item.id();
    row.detail = QString::fromStdString(center_.detail(item));
    row.fileKind = BrowserDownloadRules::kind(item.fileName, item.mimeType);
    row.paused = item.state.kind() == StateKind::Paused;
    row.failed = item.state.kind() == StateKind::Failed;
    row.missing = item.state.kind() == StateKind::Completed && center_.state().missingFileIDs.count(item.id()) > 0;
    row.fraction = fraction(item);
    row.indeterminate = indeterminate(item);
    if (kind == Row::Kind::Running) row.statusMark = statusMark(item);
    row.action = action(item, row.missing);
    if (item.state.kind() == StateKind::Completed && !row.missing && item.fileURL.isLocalFile())
        row.dragURL = item.fileURL;
    return row;
}

void BrowserDownloadListModel::refresh() {
    const auto listed = center_.filtered(scope_, filter_, query_.toStdString());
    std::vector<Row> next;
    std::vector<const BrowserDownloadItem*> running;
    for (const auto& record : listed)
        if (record.isActive()) running.push_back(&record);
    if (!running.empty()) {
        next.push_back(
            header(QStringLiteral("#running"), BrowserStrings::downloadsRunning() + QString::number(running.size())));
        for (const auto* record : running) next.push_back(line(*record, Row::Kind::Running));
    }
    for (const auto& group :
         BrowserDownloadCenter::dayGroups(listed, center_.currentDate(), QTimeZone::systemTimeZone())) {
        const QString title = QString::fromStdString(group.title);
        next.push_back(header(QStringLiteral("#day ") + title, title));
        for (std::size_t index = 0; index < group.items.size(); ++index) {
            Row row = line(group.items[index], Row::Kind::Ended);
            row.showsDivider = index > 0;
            row.endsGroup = index + 1 == group.items.size();
            next.push_back(std::move(row));
        }
    }
    replace(std::move(next));
}

QModelIndex BrowserDownloadListModel::indexOf(const std::string& id) const {
    const auto found = rowOf(QString::fromStdString(id));
    if (!found) return {};
    const Row& row = rows()[std::size_t(*found)];
    return row.isDownload() ? index(*found) : QModelIndex();
}

QVariant BrowserDownloadListModel::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index);
    if (!row) return {};
    switch (role) {
        case Qt::DisplayRole: return row->title;
        case Qt::AccessibleTextRole:
            return row->isDownload() ? row->title + BrowserStrings::listSeparator() + row->detail : row->title;
        case Qt::AccessibleDescriptionRole: {
            if (!row->isDownload()) return QStringLiteral("header");
            if (row->kind == Row::Kind::Running)
                return (row->paused ? BrowserStrings::downloadsResume() : BrowserStrings::downloadsPause()) +
                       BrowserStrings::downloadsButtonSeparator() + BrowserStrings::downloadsCancel();
            return actionTitle(row->action);
        }
        case IDRole: return QString::fromStdString(row->id);
        case DetailRole: return row->detail;
        default: return {};
    }
}

Qt::ItemFlags BrowserDownloadListModel::flags(const QModelIndex& index) const {
    const Row* row = rowAt(index);
    if (!row || !row->isDownload()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (row->dragURL) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList BrowserDownloadListModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* BrowserDownloadListModel::mimeData(const QModelIndexList& indexes) const {
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes)
        if (const Row* row = rowAt(index); row && row->dragURL) urls << *row->dragURL;
    // Anything else offers nothing to drop, so no drag starts.
    if (urls.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

}  // namespace qiv
