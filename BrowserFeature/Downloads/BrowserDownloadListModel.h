#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Downloads/BrowserDownloadFilter.h"
#include "BrowserFeature/Downloads/BrowserDownloadListRow.h"
#include "CoreKit/KeyedListModel.h"
#include "DomainKit/Browser/BrowserScope.h"

#include <QtCore/QString>

#include <optional>
#include <string>

namespace qiv {

// The downloads list of one scope as an item model: the running downloads
// under "正在下载 · N", then the ended ones by day, newest first, narrowed by
// a kind filter and a search text. Follows the centre: on each change it
// works out the lines anew and tells views only what differs, by download
// id, so a progress report changes its download's own row and nothing else;
// a download that starts or is removed inserts or removes its row, one that
// ends moves. Section titles are rows that can be neither selected nor
// focused. The centre must outlive the model.
class BrowserDownloadListModel final : public KeyedListModel<BrowserDownloadListRow> {
    Q_OBJECT

public:
    using Row = BrowserDownloadListRow;
    enum Role {
        // The download's id (a std::string as QString); empty for a title.
        IDRole = Qt::UserRole + 1,
        DetailRole,
    };

    BrowserDownloadListModel(BrowserDownloadCenter& center, BrowserScope scope, QObject* parent = nullptr);

    static double fraction(const BrowserDownloadItem& item);
    static bool indeterminate(const BrowserDownloadItem& item);
    static std::optional<QString> statusMark(const BrowserDownloadItem& item);
    static Row::Action action(const BrowserDownloadItem& item, bool missing);
    static QString actionTitle(Row::Action action);

    BrowserScope scope() const { return scope_; }
    BrowserDownloadFilter filter() const { return filter_; }
    const QString& query() const { return query_; }
    void setFilter(BrowserDownloadFilter filter);
    void setQuery(const QString& query);
    // Works the lines out again (day titles move on at midnight).
    void refresh();

    // The row of a download; invalid when it is not listed.
    QModelIndex indexOf(const std::string& id) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    Row line(const BrowserDownloadItem& item, Row::Kind kind) const;

    BrowserDownloadCenter& center_;
    BrowserScope scope_;
    BrowserDownloadFilter filter_ = BrowserDownloadFilter::All;
    QString query_;
};

}  // namespace qiv
