#include "VPNFeature/Presentation/ServerListPresentation.h"

namespace qiv {

QString ServerListPresentation::pinnedToast(const Node& node) {
    QString text = QStringLiteral("已固定 ") + QString::fromStdString(node.name);
    if (node.loadLevel == LoadLevel::Full) text += QStringLiteral("，该线路繁忙，速度可能受影响");
    return text;
}

}  // namespace qiv
