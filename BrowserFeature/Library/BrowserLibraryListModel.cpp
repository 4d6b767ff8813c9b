#include "BrowserFeature/Library/BrowserLibraryListModel.h"

#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Library/BrowserLibraryBrowsing.h"
#include "BrowserFeature/Library/BrowserLibraryState.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

namespace qiv {
namespace {

BrowserLibraryListRow entry(std::string_view title, const QUrl& url, std::optional<QString> time, bool isBookmark) {
    return {
        .key = url.toString(QUrl::FullyEncoded),
        .kind = BrowserLibraryListRow::Kind::Row,
        .title = BrowserLibraryBrowsing::title(title, url),
        .url = url,
        .detail = BrowserLibraryBrowsing::detail(url),
        .time = std::move(time),
        .isBookmark = isBookmark,
    };
}

}  // namespace

BrowserLibraryListModel::BrowserLibraryListModel(BrowserLibrary& library, const Clock& clock, QObject* parent)
    : KeyedListModel(parent), library_(library), clock_(clock) {
    connect(&library_, &BrowserLibrary::changed, this, &BrowserLibraryListModel::refresh);
    refresh();
}

void BrowserLibraryListModel::show(BrowserLibrarySection section, const QString& query) {
    if (section == section_ && query == query_) return;
    section_ = section;
    query_ = query;
    refresh();
}

void BrowserLibraryListModel::setTimeZone(const QTimeZone& zone) {
    zone_ = zone;
    refresh();
}

std::vector<BrowserLibraryListRow> BrowserLibraryListModel::lines(BrowserLibrarySection section,
                                                                  const BrowserLibraryState& state,
                                                                  const QString& query, Date now,
                                                                  const QTimeZone& zone) {
    std::vector<Row> rows;
    if (section == BrowserLibrarySection::Bookmarks) {
        for (const auto& bookmark : BrowserLibraryBrowsing::bookmarks(state, query))
            rows.push_back(entry(bookmark.title, bookmark.url, std::nullopt, true));
        return rows;
    }
    for (const auto& group : BrowserLibraryBrowsing::historyGroups(state, query, now, zone)) {
        rows.push_back(
            {.key = QStringLiteral("#day ") + group.title, .kind = Row::Kind::DayHeader, .title = group.title});
        for (const auto& visit : group.entries)
            rows.push_back(
                entry(visit.title, visit.url, BrowserLibraryBrowsing::timeText(visit.visitedAt, zone), false));
    }
    return rows;
}

void BrowserLibraryListModel::refresh() {
    replace(lines(section_, library_.state(), query_, clock_.now(), zone_));
}

QVariant BrowserLibraryListModel::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index);
    if (!row) return {};
    switch (role) {
        case Qt::DisplayRole: return row->title;
        case Qt::AccessibleTextRole:
            return row->kind == Row::Kind::Row ? row->title + BrowserStrings::listSeparator() + row->detail
                                               : row->title;
        case Qt::AccessibleDescriptionRole:
            return row->kind == Row::Kind::Row ? QVariant(row->time.value_or(QString()))
                                               : QVariant(QStringLiteral("header"));
        case URLRole: return row->kind == Row::Kind::Row ? QVariant(row->url) : QVariant();
        default: return {};
    }
}

Qt::ItemFlags BrowserLibraryListModel::flags(const QModelIndex& index) const {
    const Row* row = rowAt(index);
    if (!row || row->kind != Row::Kind::Row) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace qiv
