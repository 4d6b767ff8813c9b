#include "VPNFeature/Views/Home/NodePillView.h"
#include "VPNFeature/Presentation/VPNHomePresentation.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/TagView.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

using Kind = VPNConnectionModel::Phase::Kind;

constexpr double chevronSize = 11;
constexpr double badgeSize = 30;

QLabel* placeLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("nodeLabel"));
    label->setTextFormat(Qt::PlainText);
    qivTextStyle(*label, QivTypography::bodyMedium);
    qivForeground(*label, QivColors::Text::primary);
    return label;
}

// The grey shapes shown while the place is not known yet.
class LoadingPlaceholder final : public QWidget {
public:
    explicit LoadingPlaceholder(QWidget* parent) : QWidget(parent) { setFixedSize(30 + 10 + 90, 30); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QivColors::Background::muted.color());
        painter.drawEllipse(QRectF(0, 0, 30, 30));
        painter.drawRoundedRect(QRectF(40, 8, 90, 14), 4, 4);
    }
};

class Chevron final : public QWidget {
public:
    explicit Chevron(QWidget* parent) : QWidget(parent) { setFixedSize(int(chevronSize), int(chevronSize)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0, QivSymbol::pixmap(u"chevron.down", QivColors::Icon::tertiary,
                                                   QSize(int(chevronSize), int(chevronSize)), devicePixelRatioF()));
    }
};

}  // namespace

NodePillView::NodePillView(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent)
    : QAbstractButton(parent), connection_(connection), nodeChoice_(nodeChoice) {
    setObjectName(QStringLiteral("vpn.nodePill"));
    setAccessibleName(QStringLiteral("当前节点，点击选择节点"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(int(VPNMetrics::nodePillHeight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(int(leadingPadding), 0, int(trailingPadding), 0);
    row_->setSpacing(int(spacing));
    row_->addWidget(new Chevron(this));
    connect(this, &QAbstractButton::clicked, this, [this] {
        nodeChoice_.openNodeSelectionFromPill(VPNHomePresentation::nodePill(connection_.state(), nodeChoice_.state()));
    });
    follow();
    connect(&connection_, &VPNConnectionModel::changed, this, &NodePillView::follow);
    connect(&nodeChoice_, &VPNNodeChoiceModel::changed, this, &NodePillView::follow);
}

bool NodePillView::isEnabledFor(const VPNConnectionModel& model) {
    const Kind kind = model.state().phase.kind();
    return kind == Kind::Idle || kind == Kind::Connected || kind == Kind::Reasserting;
}

void NodePillView::follow() {
    setEnabled(isEnabledFor(connection_));
    NodePill pill = VPNHomePresentation::nodePill(connection_.state(), nodeChoice_.state());
    if (built_ && pill == pill_) return;
    pill_ = std::move(pill);
    built_ = true;
    rebuild();
}

void NodePillView::rebuild() {
    delete content_;
    content_ = new QWidget(this);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* parts = new QHBoxLayout(content_);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(int(spacing));
    switch (pill_.kind()) {
        case NodePill::Kind::Region:
            parts->addWidget(new FlagBadge(pill_.countryCode(), badgeSize, content_));
            parts->addWidget(placeLabel(pill_.label(), content_));
            if (pill_.maintenance()) {
                parts->addWidget(new TagView(QStringLiteral("维护中"), QivColors::Text::warning,
                                             QivColors::Background::warningTint, content_));
            } else if (pill_.tag()) {
                parts->addWidget(
                    new TagView(*pill_.tag(), QivColors::Text::brand, QivColors::Background::brandTint, content_));
            }
            break;
        case NodePill::Kind::Auto:
            parts->addWidget(new FlagBadge(std::nullopt, badgeSize, content_));
            parts->addWidget(placeLabel(QString::fromUtf8(VPNStrings::autoFastest), content_));
            break;
        case NodePill::Kind::Loading: parts->addWidget(new LoadingPlaceholder(content_)); break;
    }
    row_->insertWidget(0, content_);
    updateGeometry();
    adjustSize();
}

QString NodePillView::label() const {
    switch (pill_.kind()) {
        case NodePill::Kind::Region: return pill_.label();
        case NodePill::Kind::Auto: return QString::fromUtf8(VPNStrings::autoFastest);
        case NodePill::Kind::Loading: return {};
    }
    return {};
}

std::optional<QString> NodePillView::tag() const {
    if (pill_.kind() != NodePill::Kind::Region) return std::nullopt;
    if (pill_.maintenance()) return QStringLiteral("维护中");
    return pill_.tag();
}

QSize NodePillView::sizeHint() const {
    return {row_->sizeHint().width(), int(VPNMetrics::nodePillHeight)};
}

bool NodePillView::hitButton(const QPoint& pos) const {
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return capsule.contains(QPointF(pos));
}

void NodePillView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, QivColors::Background::card.color());
    painter.strokePath(capsule, QPen(QivColors::Border::default_.color(), 1));
}

}  // namespace qiv
