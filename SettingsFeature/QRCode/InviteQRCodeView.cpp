#include "SettingsFeature/QRCode/InviteQRCodeView.h"

#include "SettingsFeature/QRCode/InviteQRCode.h"

#include <QtGui/QPainter>

#include <cmath>

namespace qiv {

InviteQRCodeView::InviteQRCodeView(QString content, qreal size, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), size_(size) {
    setAccessibleName(QString::fromUtf8(InviteQRCode::accessibleName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
}

void InviteQRCodeView::setContent(const QString& content) {
    if (content == content_) return;
    content_ = content;
    update();
}

QSize InviteQRCodeView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void InviteQRCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    InviteQRCode::paint(painter, QPointF((width() - size_) / 2, (height() - size_) / 2), size_, content_);
}

}  // namespace qiv
