#include "ShellFeature/Views/Sidebar/CollapsedAvatarButton.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivPlainText.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/Texts/ShellStrings.h"
#include "ShellFeature/Views/Sidebar/SidebarPainting.h"

#include <QtGui/QPainter>

#include <cmath>

namespace qiv {

namespace {
constexpr int symbolPixels = 15;
}  // namespace

CollapsedAvatarButton::CollapsedAvatarButton(ShellAccountSummary account, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
    setAccount(std::move(account));
}

void CollapsedAvatarButton::setAccount(ShellAccountSummary account) {
    account_ = std::move(account);
    setToolTip(qivPlainToolTip(account_.displayName));
    setAccessibleName(ShellStrings::accountCenterPrefix() + account_.displayName);
}

QSize CollapsedAvatarButton::sizeHint() const {
    const int side = int(ShellMetrics::sidebarButtonSize);
    return {side, side};
}

bool CollapsedAvatarButton::hitButton(const QPoint& position) const {
    const QPointF offset = QPointF(position) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    return std::hypot(offset.x(), offset.y()) <= width() / 2.0;
}

void CollapsedAvatarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QivColors::Background::brandTintStrong.color());
    painter.drawEllipse(QRectF(rect()));
    SidebarPainting::symbol(painter, QStringLiteral("person.fill"), QivColors::Brand::focus, QRectF(rect()),
                            symbolPixels, devicePixelRatioF());
}

}  // namespace qiv
