#include "VPNFeature/Views/Speedtest/ServerCard.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DesignKit/Views/QivShrinkingLabel.h"
#include "VPNFeature/Model/SpeedtestModel.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/OneAccessibleElement.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace qiv {

namespace {

constexpr int serverMenuBadgeSize = 20;
constexpr int serverMenuEntrySpacing = 8;
constexpr int serverMenuEntryPadding = 10;
constexpr int serverMenuCheckSize = 11;
constexpr int serverCardScopeSize = 15;

QivElidedLabel* serverCardText(const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new QivElidedLabel(QString(), {.tooltip = QivElidedLabel::Tooltip::None}, parent);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    return label;
}

// The page-coloured rounded row that names the server.
class ServerCardRow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), ServerCard::rowRadius, ServerCard::rowRadius);
        painter.fillPath(shape, QivColors::Background::page.color());
    }
};

// The scope symbol on a brand-tinted circle: no server named yet.
class ServerCardScope final : public QLabel {
public:
    explicit ServerCardScope(QWidget* parent) : QLabel(parent) {
        const int side = int(ServerCard::badgeSize);
        setFixedSize(side, side);
        setAlignment(Qt::AlignCenter);
        setPixmap(QivSymbol::pixmap(u"scope", QivColors::Icon::brand, QSize(serverCardScopeSize, serverCardScopeSize),
                                    devicePixelRatioF()));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QivColors::Background::brandTint.color());
        painter.drawEllipse(QRectF(rect()));
        painter.end();
        QLabel::paintEvent(event);
    }
};

// One entry of the menu: its whole 32-high rectangle takes clicks.
class ServerMenuEntry final : public QAbstractButton {
public:
    ServerMenuEntry(const QString& title, std::optional<std::string> countryCode, bool selected, QWidget* parent)
        : QAbstractButton(parent) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(ServerMenu::entryHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(serverMenuEntryPadding, 0, serverMenuEntryPadding, 0);
        row->setSpacing(serverMenuEntrySpacing);
        auto* badge = new FlagBadge(std::move(countryCode), serverMenuBadgeSize, this);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(badge, 0, Qt::AlignVCenter);
        auto* label = serverCardText(QivTypography::body, QivColors::Text::primary, this);
        label->setText(title);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1);
        row->addSpacing(6);
        if (selected) {
            auto* check = new QLabel(this);
            check->setObjectName(QStringLiteral("checkmark"));
            check->setPixmap(QivSymbol::pixmap(u"checkmark", QivColors::Brand::focus,
                                               QSize(serverMenuCheckSize, serverMenuCheckSize), devicePixelRatioF()));
            check->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(check, 0, Qt::AlignVCenter);
        }
        makeOneAccessibleElement(*this);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
    void nextCheckState() override {}
};

}  // namespace

ServerMenu::ServerMenu(SpeedtestModel& model, QWidget* parent) : QWidget(parent, Qt::Popup), model_(model) {
    setObjectName(QStringLiteral("speedtest.serverMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(menuWidth);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QivColors::Background::card.color());
    setPalette(palette);
    setAutoFillBackground(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    stack->setSizeConstraint(QLayout::SetFixedSize);
    connect(&model_, &SpeedtestModel::changed, this, &ServerMenu::rebuild);
    rebuild();
}

QAbstractButton* ServerMenu::option(const QString& title, std::optional<std::string> countryCode, bool selected,
                                    std::optional<std::string> id) {
    auto* entry = new ServerMenuEntry(title, std::move(countryCode), selected, this);
    entry->setFixedWidth(menuWidth - 2 * padding);
    connect(entry, &QAbstractButton::clicked, this, [this, id = std::move(id)] {
        model_.chooseServer(id);
        close();
    });
    return entry;
}

QPoint ServerMenu::placement(QSize size, const QRect& anchor, const QRect& available) {
    // The margin gives way where the screen has no room for it.
    const int sideMargin = std::clamp((available.width() - size.width()) / 2, 0, screenMargin);
    const int endMargin = std::clamp((available.height() - size.height()) / 2, 0, screenMargin);
    const int top = available.top() + endMargin;
    const int bottom = available.bottom() + 1 - endMargin;
    int x = anchor.left() + anchor.width() / 2 - size.width() / 2;
    int y = anchor.bottom() + 1;
    if (y + size.height() > bottom && anchor.top() - size.height() >= top) y = anchor.top() - size.height();
    // The left and top edges win where the screen is too small for the menu.
    x = std::max(std::min(x, available.right() + 1 - sideMargin - size.width()), available.left() + sideMargin);
    y = std::max(std::min(y, bottom - size.height()), top);
    return {x, y};
}

void ServerMenu::setAnchor(const QRect& anchor) {
    anchor_ = anchor;
    place();
}

void ServerMenu::place() {
    if (!anchor_) return;
    const QScreen* screen = QGuiApplication::screenAt(anchor_->center());
    if (!screen) screen = this->screen();
    if (!screen) return;
    move(placement(size(), *anchor_, screen->availableGeometry()));
}

void ServerMenu::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The list that arrives while the menu is open makes it taller.
    place();
}

void ServerMenu::rebuild() {
    const SpeedtestModelState& state = model_.state();
    auto* stack = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = stack->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    entries_.clear();
    status_ = nullptr;
    entries_.push_back(option(QString::fromUtf8(VPNStrings::speedtestAutoServer), std::nullopt,
                              !state.preferredServerId, std::nullopt));
    for (const SpeedtestServerOption& server : state.serverOptions)
        entries_.push_back(option(QString::fromStdString(server.name), server.countryCode,
                                  state.preferredServerId == server.id, server.id));
    for (QAbstractButton* entry : entries_) stack->addWidget(entry);
    if (state.serverOptions.empty()) {
        status_ = makeVPNLabel(state.isLoadingServers ? QString::fromUtf8(VPNStrings::speedtestLoadingServers)
                                                      : QString::fromUtf8(VPNStrings::speedtestNoServers),
                               QivTypography::caption, QivColors::Text::tertiary, this);
        status_->setObjectName(QStringLiteral("status"));
        status_->setFixedHeight(ServerMenu::entryHeight);
        status_->setContentsMargins(serverMenuEntryPadding, 0, serverMenuEntryPadding, 0);
        stack->addWidget(status_);
    }
}

ServerCard::ServerCard(SpeedtestModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("speedtest.serverCard"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(int(padding), int(padding), int(padding), int(padding));
    stack->setSpacing(int(spacing));
    // Lines at their styles' heights: the card's 154 holds exactly its content.
    QLabel* title = makeVPNLabel(QString::fromUtf8(VPNStrings::speedtestServerTitle), QivTypography::cardTitle,
                                 QivColors::Text::primary, this);
    title->setFixedHeight(int(QivTypography::cardTitle.lineHeight));
    stack->addWidget(title);

    row_ = new ServerCardRow(this);
    row_->setObjectName(QStringLiteral("speedtest.serverRow"));
    row_->setFixedHeight(int(rowHeight));
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(int(rowPadding), 0, int(rowPadding), 0);
    row->setSpacing(10);
    badge_ = new QWidget(row_);
    badge_->setFixedSize(int(badgeSize), int(badgeSize));
    auto* badgeStack = new QVBoxLayout(badge_);
    badgeStack->setContentsMargins(0, 0, 0, 0);
    flag_ = new FlagBadge(std::nullopt, badgeSize, badge_);
    scope_ = new ServerCardScope(badge_);
    badgeStack->addWidget(flag_);
    badgeStack->addWidget(scope_);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = serverCardText(QivTypography::bodyMedium, QivColors::Text::primary, row_);
    title_->setObjectName(QStringLiteral("title"));
    subtitle_ = serverCardText(QivTypography::micro, QivColors::Text::tertiary, row_);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addSpacing(6);
    change_ = new QivButton(QString::fromUtf8(VPNStrings::speedtestChangeServer),
                            QivButtonStyle::link(QivColors::Brand::focus), row_);
    change_->setObjectName(QStringLiteral("speedtest.changeServer"));
    change_->setAccessibleName(QString::fromUtf8(VPNStrings::speedtestChangeServerName));
    connect(change_, &QAbstractButton::clicked, this, &ServerCard::openMenu);
    row->addWidget(change_, 0, Qt::AlignVCenter);
    stack->addWidget(row_);

    budget_ = new QivShrinkingLabel(QString(), this, budgetMinimumScale);
    budget_->setObjectName(QStringLiteral("budget"));
    qivTextStyle(*budget_, QivTypography::micro);
    qivForeground(*budget_, QivColors::Text::tertiary);
    budget_->setFixedHeight(int(QivTypography::micro.lineHeight));
    stack->addWidget(budget_);
    stack->addStretch(1);

    connect(&model_, &SpeedtestModel::changed, this, &ServerCard::refresh);
    refresh();
}

ServerCard::~ServerCard() = default;

bool ServerCard::showsAutomaticBadge() const {
    return !scope_->isHidden();
}

void ServerCard::refresh() {
    const std::optional<SpeedtestServerOption> server = model_.displayedServer();
    flag_->setVisible(server.has_value());
    scope_->setVisible(!server);
    if (server) flag_->setCountryCode(server->countryCode);
    title_->setText(model_.serverTitle());
    subtitle_->setText(model_.serverSubtitle());
    budget_->setText(model_.budgetTip());
    const bool canChange = model_.canChangeServer();
    change_->setEnabled(canChange);
    change_->setDimmedOpacity(canChange ? 1 : disabledOpacity);
}

void ServerCard::openMenu() {
    if (menu_) menu_->close();
    menu_ = new ServerMenu(model_, this);
    menu_->adjustSize();
    // Its top edge on the button's bottom edge, centred under it, on the screen.
    menu_->setAnchor(QRect(change_->mapToGlobal(QPoint(0, 0)), change_->size()));
    menu_->show();
    // A load already in flight is left to end; the model refuses a second one.
    if (model_.state().serverOptions.empty()) {
        load_ = spawn([&model = model_] { return model.loadServerOptions(); }, this);
    }
}

void ServerCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QivCardSurface{VPNMetrics::sideCardRadius, QivColors::Background::card}.paintFill(painter, QRectF(rect()));
}

}  // namespace qiv
