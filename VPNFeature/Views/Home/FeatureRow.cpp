#include "VPNFeature/Views/Home/FeatureRow.h"

#include "DesignKit/Tokens/QivColors.h"
#include "ShellFeature/Commands/ShellCommand.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Views/Home/FeatureCard.h"

#include <QtWidgets/QBoxLayout>

namespace qiv {

namespace {

using Kind = VPNConnectionModel::Phase::Kind;
using Content = FeatureCard::Content;

// The connect shortcut as this desktop writes it.
QString connectShortcutLabel() {
    const std::optional<ShellShortcut> keys = shortcut(ShellCommand::ToggleConnection);
    return keys ? keys->label() : QString();
}

bool canToggle(const VPNConnectionModel& model) {
    return !model.state().phase.is(Kind::Disconnecting) && !model.isRateLimited();
}

std::array<Content, 4> contents(const VPNConnectionModel& model) {
    namespace B = QivColors::Background;
    namespace I = QivColors::Icon;
    const bool incognito = model.canOpenIncognito();
    return {{
        {QStringLiteral("eye.slash"), B::brandTint, I::brand, QStringLiteral("隐藏真实 IP"), QStringLiteral("出口 IP"),
         true, std::nullopt},
        {QStringLiteral("shield"), B::successTint, I::success, QStringLiteral("匿名浏览"),
         QStringLiteral("不保存浏览记录"), incognito,
         incognito ? std::nullopt : std::optional(QString::fromUtf8(FeatureRow::incognitoUnavailableHelp))},
        {QStringLiteral("bolt.fill"), B::brandTint, I::brand, QStringLiteral("一键连接"), connectShortcutLabel(),
         canToggle(model), std::nullopt},
        {QStringLiteral("speedometer"), B::warningTint, I::warning, QStringLiteral("网络测速"),
         QStringLiteral("下载 / 上传 / 丢包"), true, QStringLiteral("测试当前网络的下载、上传速度与丢包")},
    }};
}

}  // namespace

FeatureRow::FeatureRow(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent)
    : QWidget(parent), connection_(connection), nodeChoice_(nodeChoice) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(spacing));
    const std::array<std::function<void()>, 4> actions{
        [this] { connection_.showIPProtection(); },
        [this] { connection_.openIncognitoWindow(); },
        [this] { connection_.toggleConnection(); },
        [this] { nodeChoice_.navigate(DesignFrame::M31); },
    };
    const std::array<Content, 4> initial = contents(connection_);
    for (size_t i = 0; i < 4; ++i) {
        cards_[i] = new FeatureCard(initial[i], actions[i], this);
        row->addWidget(cards_[i], 1);
    }
    connect(&connection_, &VPNConnectionModel::changed, this, &FeatureRow::refresh);
}

void FeatureRow::refresh() {
    const std::array<Content, 4> now = contents(connection_);
    for (size_t i = 0; i < 4; ++i)
        if (!(cards_[i]->content() == now[i])) cards_[i]->setContent(now[i]);
}

}  // namespace qiv
