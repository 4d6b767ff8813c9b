#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

#include <optional>

class QAbstractButton;

namespace qiv {

class ProgressTrack;

// The card of one running or paused download: badge, name, percentage or
// pause mark, progress track, detail line, and "暂停" or "继续" with "取消".
// Built from a copy of the record; the downloads page builds a new card on
// every change of the centre. Each button is one call of the centre with the
// record's id. Centre and palette must outlive it.
class ActiveDownloadCard : public QWidget {
    Q_OBJECT

public:
    ActiveDownloadCard(BrowserDownloadCenter& center, BrowserDownloadItem item, const BrowserPalette& palette,
                       QWidget* parent = nullptr);

    // received / total within 0...1 for a total of at least 1, else 0.
    static double fraction(const BrowserDownloadItem& item);
    // The size is unknown or zero.
    static bool indeterminate(const BrowserDownloadItem& item);
    // "已暂停", "42%", or nothing for a running download of unknown size.
    static std::optional<QString> statusMark(const BrowserDownloadItem& item);

    const BrowserDownloadItem& item() const { return item_; }
    ProgressTrack* track() const { return track_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BrowserDownloadItem item_;
    const BrowserPalette& palette_;
    ProgressTrack* track_;
};

}  // namespace qiv
