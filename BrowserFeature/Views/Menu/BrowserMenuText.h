#pragma once

#include <QtCore/QString>

namespace qiv::BrowserMenuText {

// The texts the menu's views add to the menu model's. Key names are the
// desktop's ("Ctrl+-"), as the rows' shortcut hints.
inline const QString panelName = QStringLiteral("浏览器菜单");
inline const QString accountHelp = QStringLiteral("个人中心");
inline const QString zoomLabel = QStringLiteral("缩放");
inline const QString zoomOutSymbol = QStringLiteral("−");
inline const QString zoomInSymbol = QStringLiteral("+");
inline const QString zoomOutHelp = QStringLiteral("缩小（Ctrl+-）");
inline const QString actualSizeHelp = QStringLiteral("实际大小（Ctrl+0）");
inline const QString zoomInHelp = QStringLiteral("放大（Ctrl++）");
inline const QString fullScreenHelp = QStringLiteral("进入全屏幕（F11）");
inline const QString fullScreenName = QStringLiteral("全屏");
// The share menu: Linux has no system share picker.
inline const QString copyLink = QStringLiteral("拷贝链接");
inline const QString sendByMail = QStringLiteral("用邮件发送");

}  // namespace qiv::BrowserMenuText
