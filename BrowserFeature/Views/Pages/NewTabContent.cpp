#include "BrowserFeature/Views/Pages/NewTabContent.h"

#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Pages/ShortcutGrid.h"
#include "BrowserFeature/Views/Suggestions/AddressFieldActions.h"
#include "BrowserFeature/Views/Suggestions/BrowserSubmitter.h"
#include "BrowserFeature/Views/Suggestions/SuggestionFrameReporter.h"
#include "BrowserFeature/Views/Suggestions/SuggestionPanel.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBrandLogo.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

const QString notYetOffered = BrowserStrings::newTabNotYetOffered();
// The shell's way of writing a key combination.
const QString incognitoPillText = BrowserStrings::newTabIncognitoPill();

constexpr double pillPadding = 12;
constexpr double pillSpacing = 6;
constexpr double dotSize = 7;
constexpr double glassesSize = 12;

QLabel* symbolLabel(const QString& name, QivColorToken tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    const int side = int(BrowserMetrics::homeSearchIconSize);
    label->setFixedSize(side, side);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QivSymbol::pixmap(name, tint, QSize(16, 16), label->devicePixelRatioF()));
    return label;
}

// An entry not offered yet: an icon that only explains itself.
QLabel* entryIcon(const QString& symbol, const QString& name, QWidget* parent) {
    QLabel* label = symbolLabel(symbol, QivColors::Border::strong, parent);
    label->setToolTip(notYetOffered);
    label->setAccessibleName(name);
    label->setAccessibleDescription(notYetOffered);
    return label;
}

class HomeLogo : public QWidget {
public:
    explicit HomeLogo(QWidget* parent) : QWidget(parent) {
        setAccessibleName(QStringLiteral("Qiv"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addStretch();
        row->addWidget(new QivBrandLogo(64, this), 0, Qt::AlignVCenter);
        auto* name = new QLabel(QStringLiteral("Qiv"), this);
        qivTextStyle(*name, QivTypography::display);
        qivForeground(*name, QivColors::Text::primary);
        row->addWidget(name, 0, Qt::AlignVCenter);
        row->addStretch();
    }
};

}  // namespace

// ---- HomeSearchBox

HomeSearchBox::HomeSearchBox(BrowserSession& session, AddressBarModel& model, AddressFieldSession& fieldSession,
                             Sleeper& sleeper, QWidget* parent)
    : QWidget(parent),
      session_(session),
      model_(model),
      field_(new BrowserTextField(BrowserStrings::addressPrompt(), focusSerial(session), this)) {
    setFixedSize(sizeHint());
    field_->setPlaceholder(BrowserStrings::addressPrompt());
    field_->setLook({14, QivFontWeight::Regular, QivColors::Text::primary, QivColors::Text::tertiary});
    // Editing always starts from an empty box.
    auto* actions = new AddressFieldActions(
        model, fieldSession, [] { return QString(); }, sleeper, this);
    field_->setActions(actions->actions());

    auto* row = new QHBoxLayout(this);
    const QMargins shadow = shadowMargins();
    row->setContentsMargins(shadow.left() + int(BrowserMetrics::homeSearchIconLeading), shadow.top(),
                            shadow.right() + int(BrowserMetrics::homeSearchIconLeading), shadow.bottom());
    row->setSpacing(0);
    row->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), QivColors::Icon::tertiary, this));
    row->addSpacing(int(BrowserMetrics::homeSearchTextLeading - BrowserMetrics::homeSearchIconLeading -
                        BrowserMetrics::homeSearchIconSize));
    row->addWidget(field_, 1);
    row->addSpacing(12);
    row->addWidget(entryIcon(QStringLiteral("mic"), BrowserStrings::newTabVoiceSearch(), this));
    row->addSpacing(12);
    row->addWidget(entryIcon(QStringLiteral("camera.viewfinder"), BrowserStrings::newTabImageSearch(), this));

    connect(&model_, &AddressBarModel::changed, this, &HomeSearchBox::follow);
    connect(&session_, &BrowserSession::changed, this, &HomeSearchBox::follow);
    follow();
}

int HomeSearchBox::focusSerial(const BrowserSession& session) {
    const auto& request = session.state().focusRequest;
    return request.target == BrowserFocusRequest::Target::HomeSearch ? request.serial : 0;
}

QMargins HomeSearchBox::shadowMargins() {
    const QMarginsF margins = QivShadowPainter::margins(QivShadows::card());
    return {int(std::ceil(margins.left())), int(std::ceil(margins.top())), int(std::ceil(margins.right())),
            int(std::ceil(margins.bottom()))};
}

QRect HomeSearchBox::box() const {
    return rect().marginsRemoved(shadowMargins());
}

QSize HomeSearchBox::sizeHint() const {
    return BrowserMetrics::homeSearchSize.toSize().grownBy(shadowMargins());
}

void HomeSearchBox::follow() {
    // The typed text only while editing; the placeholder otherwise.
    field_->showText(model_.state().isEditing ? model_.state().text : QString());
    field_->setFocusSerial(focusSerial(session_));
    update();
}

void HomeSearchBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = BrowserMetrics::homeSearchRadius;
    const QRectF bounds(box());
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    QivShadowPainter::paint(painter, shape, QivShadows::card());
    painter.fillPath(shape, QivColors::Background::card.color());
    painter.setPen(
        QPen(model_.state().isEditing ? QivColors::Border::focus.color() : QivColors::Border::default_.color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

// ---- StatusPill

StatusPill::StatusPill(Kind kind, const QString& text, const BrowserPalette& palette, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), palette_(palette) {
    setText(text);
    setAccessibleName(text);
    setFont(QivTypography::microMedium.font());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StatusPill::sizeHint() const {
    const double marker = kind_ == Kind::VPN ? dotSize : glassesSize;
    const double textWidth = QFontMetricsF(QivTypography::microMedium.font()).horizontalAdvance(text());
    return {int(std::ceil(2 * pillPadding + marker + pillSpacing + textWidth)), int(height)};
}

bool StatusPill::hitButton(const QPoint& point) const {
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height / 2, height / 2);
    return capsule.contains(QPointF(point) + QPointF(0.5, 0.5));
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double middle = bounds.center().y();
    QivColorToken textColour = palette_.vpnChipText;
    double left = pillPadding;
    if (kind_ == Kind::VPN) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette_.vpnChipBackground.color());
        painter.drawRoundedRect(bounds, height / 2, height / 2);
        painter.setBrush(QivColors::Status::success.color());
        painter.drawEllipse(QRectF(left, middle - dotSize / 2, dotSize, dotSize));
        left += dotSize + pillSpacing;
    } else {
        textColour = palette_.textSecondary;
        painter.setPen(QPen(palette_.divider.color(), 1));
        painter.setBrush(palette_.panelBackground.color());
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), height / 2 - 0.5, height / 2 - 0.5);
        painter.drawPixmap(
            QPointF(left, middle - glassesSize / 2),
            QivSymbol::pixmap(QStringLiteral("eyeglasses"), textColour, QSize(12, 12), devicePixelRatioF()));
        left += glassesSize + pillSpacing;
    }
    qivTextStyle(painter, QivTypography::microMedium);
    qivForeground(painter, textColour);
    painter.drawText(QRectF(left, 0, bounds.width() - left, bounds.height()), int(Qt::AlignLeft | Qt::AlignVCenter),
                     text());
}

// ---- NewTabContent

NewTabContent::NewTabContent(Dependencies dependencies, bool measuresFromCardTop, const BrowserPalette& palette,
                             QWidget* parent)
    : QWidget(parent),
      session_(dependencies.session),
      model_(dependencies.model),
      measuresFromCardTop_(measuresFromCardTop),
      palette_(palette),
      logo_(new HomeLogo(this)),
      searchBox_(new HomeSearchBox(session_, model_, dependencies.fieldSession, dependencies.sleeper, this)),
      panel_(new SuggestionPanel(model_, palette, dependencies.clock, this)) {
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette.chromeBackground.color());
    setPalette(colours);
    setAutoFillBackground(true);
    // The page takes the keyboard back when no field is asked for.
    setFocusPolicy(Qt::ClickFocus);
    if (!measuresFromCardTop_) {
        grid_ = new ShortcutGrid(session_, palette, this);
        pillRow_ = new QWidget(this);
        auto* row = new QHBoxLayout(pillRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
    }
    AddressFieldSession& fieldSession = dependencies.fieldSession;
    panel_->setOnSubmit([&fieldSession, this](BrowserSubmission submission) {
        BrowserSubmitter::submit(submission, fieldSession, model_);
    });
    if (dependencies.dismissal) {
        new SuggestionFrameReporter(*searchBox_, *dependencies.dismissal, BrowserSuggestionDismissal::Field::HomeSearch,
                                    false, HomeSearchBox::shadowMargins());
        new SuggestionFrameReporter(*panel_, *dependencies.dismissal, BrowserSuggestionDismissal::Field::HomeSearch,
                                    true, SuggestionPanel::shadowMargins());
    }
    connect(&session_, &BrowserSession::changed, this, [this] {
        rebuildPills();
        place();
    });
    connect(&session_, &BrowserSession::vpnStatusChanged, this, [this] {
        rebuildPills();
        place();
    });
    connect(&model_, &AddressBarModel::changed, this, &NewTabContent::place);
    rebuildPills();
    place();
}

NewTabContent::Geometry NewTabContent::layout(QSizeF size, bool measuresFromCardTop, double gridHeight,
                                              QSizeF pillsSize) {
    Geometry geometry;
    geometry.scale = measuresFromCardTop ? 1 : std::min(1.0, size.height() / designHeight);
    const double s = geometry.scale;
    const QSizeF logoSize = BrowserMetrics::homeLogoAreaSize;
    const double logoTop = s * (measuresFromCardTop ? 64 : BrowserMetrics::homeLogoAreaTop);
    geometry.logo = QRectF(QPointF((size.width() - logoSize.width()) / 2, logoTop), logoSize);
    const QSizeF searchSize = BrowserMetrics::homeSearchSize;
    geometry.search =
        QRectF(QPointF((size.width() - searchSize.width()) / 2, geometry.logo.bottom() + s * gap), searchSize);
    if (measuresFromCardTop) return geometry;
    geometry.grid = QRectF(0, geometry.search.bottom() + s * gap, size.width(), gridHeight);
    geometry.pills = QRectF(
        QPointF((size.width() - pillsSize.width()) / 2, size.height() - pillsBottom - pillsSize.height()), pillsSize);
    return geometry;
}

std::vector<StatusPill*> NewTabContent::pills() const {
    std::vector<StatusPill*> result;
    if (!pillRow_) return result;
    for (auto* pill : pillRow_->findChildren<StatusPill*>(Qt::FindDirectChildrenOnly))
        if (!pill->property("retired").toBool()) result.push_back(pill);
    return result;
}

bool NewTabContent::showsSuggestions() const {
    const auto& state = model_.state();
    return state.isEditing && state.isSuggestionListOpen && !state.suggestions.empty();
}

void NewTabContent::rebuildPills() {
    if (!pillRow_) return;
    // Pills are made afresh from the session; the old ones go on the next turn,
    // since one of them may be running its own click.
    for (auto* old : pills()) {
        old->setProperty("retired", true);
        old->hide();
        old->deleteLater();
    }
    auto* row = static_cast<QHBoxLayout*>(pillRow_->layout());
    const BrowserVPNStatus& vpn = session_.state().vpnStatus;
    if (vpn.phase == BrowserVPNStatus::Phase::Connected) {
        auto* pill = new StatusPill(StatusPill::Kind::VPN, connectedPill(vpn.scope), palette_, pillRow_);
        BrowserSession& session = session_;
        connect(pill, &QAbstractButton::clicked, pill, [&session] {
            if (session.actions().showVPN) session.actions().showVPN();
        });
        row->addWidget(pill);
    }
    if (session_.scope() == BrowserScope::Normal && session_.actions().openIncognito) {
        auto* pill = new StatusPill(StatusPill::Kind::Incognito, incognitoPillText, palette_, pillRow_);
        BrowserSession& session = session_;
        connect(pill, &QAbstractButton::clicked, pill, [&session] {
            if (session.actions().openIncognito) session.actions().openIncognito(std::nullopt);
        });
        row->addWidget(pill);
    }
    pillRow_->adjustSize();
}

void NewTabContent::place() {
    const double gridHeight = grid_ ? grid_->heightForWidth(width()) : 0;
    const QSizeF pillsSize = pillRow_ ? QSizeF(pillRow_->sizeHint()) : QSizeF();
    const Geometry geometry = layout(QSizeF(size()), measuresFromCardTop_, gridHeight, pillsSize);
    logo_->setGeometry(geometry.logo.toRect());
    searchBox_->setGeometry(geometry.search.toRect().marginsAdded(HomeSearchBox::shadowMargins()));
    if (grid_) grid_->setGeometry(geometry.grid.toRect());
    if (pillRow_) pillRow_->setGeometry(geometry.pills.toRect());
    panel_->setEngineName(QString::fromStdString(session_.searchTemplate().engineName()));
    // The list lies over the grid, under the box.
    panel_->placeUnder(geometry.search);
    panel_->setVisible(showsSuggestions());
    panel_->raise();
}

void NewTabContent::resizeEvent(QResizeEvent*) {
    place();
}

}  // namespace qiv
