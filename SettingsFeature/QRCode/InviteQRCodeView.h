#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

// The QR card as a widget: `size` × `size`, one accessible element named
// "邀请二维码" with no children; it takes no input.
class InviteQRCodeView : public QWidget {
    Q_OBJECT
public:
    InviteQRCodeView(QString content, qreal size, QWidget* parent = nullptr);

    const QString& content() const { return content_; }
    void setContent(const QString& content);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString content_;
    qreal size_;
};

}  // namespace qiv
