#pragma once

#include "BrowserFeature/Rules/BrowserDownloadKind.h"
#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QWidget>

class QPainter;

namespace qiv {

// The square file-type badge of a download: the upper-cased extension, cut
// to four letters ("文件" without one), in the kind's colour on a 12 % tint
// of it, radius 10. Decoration only: hidden from accessibility.
class DownloadBadge : public QWidget {
    Q_OBJECT

public:
    DownloadBadge(const QString& name, BrowserDownloadKind kind, int size, QWidget* parent = nullptr);

    QString label() const { return label_; }
    QivColorToken token() const { return token_; }
    static QivColorToken token(BrowserDownloadKind kind);
    // The badge of `name` in `frame`, as the widget draws itself.
    static void paint(QPainter& painter, const QRectF& frame, const QString& name, BrowserDownloadKind kind);

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void paintLabel(QPainter& painter, const QRectF& frame, const QString& label, QivColorToken colour);

    QString label_;
    QivColorToken token_;
    int size_;
};

}  // namespace qiv
