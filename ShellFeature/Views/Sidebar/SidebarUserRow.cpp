#include "ShellFeature/Views/Sidebar/SidebarUserRow.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/PendingDesignValues.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/Texts/ShellStrings.h"
#include "ShellFeature/Views/Sidebar/SidebarPainting.h"

#include <QtGui/QPainter>

namespace qiv {

namespace {
constexpr qreal leading = 6;
constexpr qreal sidebarUserRowSpacing = 10;
constexpr qreal sidebarUserRowLineSpacing = 1;
constexpr int sidebarUserRowSymbolPixels = 16;
}  // namespace

SidebarUserRow::SidebarUserRow(ShellAccountSummary account, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
    setAccount(std::move(account));
}

void SidebarUserRow::setAccount(ShellAccountSummary account) {
    account_ = std::move(account);
    setAccessibleName(ShellStrings::accountCenterPrefix() + account_.displayName);
    update();
}

QSize SidebarUserRow::sizeHint() const {
    return QSize(int(ShellMetrics::expandedNavRowSize.width()), int(ShellMetrics::userRowHeight));
}

QRectF SidebarUserRow::avatarRect() const {
    return QRectF(leading, height() - ShellMetrics::avatarSize, ShellMetrics::avatarSize, ShellMetrics::avatarSize);
}

void SidebarUserRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF avatar = avatarRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(PendingDesignValues::defaultAvatarBackground().token.color());
    painter.drawEllipse(avatar);
    SidebarPainting::symbol(painter, QStringLiteral("person.fill"), QivColors::Icon::brand, avatar,
                            sidebarUserRowSymbolPixels, devicePixelRatioF());

    const qreal left = avatar.right() + sidebarUserRowSpacing;
    const qreal textWidth = width() - left;
    const QFontMetricsF name(QivTypography::labelMedium.font());
    const QFontMetricsF status(QivTypography::micro.font());
    const qreal block = name.height() + (account_.statusLine ? sidebarUserRowLineSpacing + status.height() : 0);
    qreal top = avatar.center().y() - block / 2;
    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, QivColors::Text::primary);
    painter.drawText(QRectF(left, top, textWidth, name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     name.elidedText(account_.displayName, Qt::ElideRight, textWidth));
    if (account_.statusLine) {
        top += name.height() + sidebarUserRowLineSpacing;
        qivTextStyle(painter, QivTypography::micro);
        qivForeground(painter, QivColors::Text::tertiary);
        painter.drawText(QRectF(left, top, textWidth, status.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         status.elidedText(*account_.statusLine, Qt::ElideRight, textWidth));
    }
}

}  // namespace qiv
