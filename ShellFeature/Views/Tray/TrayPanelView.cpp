#include "ShellFeature/Views/Tray/TrayPanelView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Texts/ShellStrings.h"
#include "ShellFeature/Views/Tray/TrayPanelRow.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

constexpr int padding = 15;
constexpr int partSpacing = 12;
constexpr int itemSpacing = 10;
constexpr int minimumGap = 8;
constexpr int cardHeight = 51;
constexpr qreal cardRadius = 12;
constexpr int placeSize = 30;

QLabel* label(QWidget* parent, const QivTextStyle& style, QivColorToken colour) {
    auto* text = new QLabel(parent);
    text->setTextFormat(Qt::PlainText);
    qivTextStyle(*text, style);
    qivForeground(*text, colour);
    return text;
}

QWidget* menuBarPanelViewLine(QWidget* parent) {
    auto* divider = new QWidget(parent);
    divider->setFixedHeight(1);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, QivColors::Border::default_.color());
    divider->setPalette(palette);
    divider->setAutoFillBackground(true);
    return divider;
}

// The connection switch: shows the summary's position, asks to flip it.
class ConnectionSwitch final : public QAbstractButton {
public:
    explicit ConnectionSwitch(QWidget* parent) : QAbstractButton(parent) {
        setText(ShellStrings::trayToggleIdle());
        setFixedSize(40, 24);
        setCursor(Qt::PointingHandCursor);
    }
    void setOn(bool on) {
        on_ = on;
        setAccessibleName(on ? ShellStrings::trayDisconnectVPN() : ShellStrings::trayConnectVPN());
        update();
    }
    bool isOn() const { return on_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) painter.setOpacity(0.5);
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath capsule;
        capsule.addRoundedRect(track, track.height() / 2, track.height() / 2);
        painter.fillPath(capsule, (on_ ? QivColors::Brand::primary : QivColors::Border::strong).color());
        const qreal knob = track.height() - 4;
        const qreal x = on_ ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(QivColors::Background::card.color());
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }

private:
    bool on_ = false;
};

// A borderless text button.
class TextButton final : public QAbstractButton {
public:
    TextButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setFont(QivTypography::labelMedium.font());
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return fontMetrics().size(0, text()) + QSize(4, 4); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, QivColors::Brand::focus);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The place: a bolt on the primary gradient, a code in a muted circle, or an emoji flag.
class PlaceIconView final : public QWidget {
public:
    explicit PlaceIconView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("placeIcon"));
        setFixedSize(placeSize, placeSize);
    }
    void setFlag(std::optional<QString> flag) {
        flag_ = std::move(flag);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, placeSize, placeSize);
        switch (TrayPanelView::placeIcon(flag_)) {
            case TrayPanelView::PlaceIcon::Bolt: {
                QLinearGradient fill = QivGradients::primary().linearGradient();
                fill.setCoordinateMode(QGradient::ObjectBoundingMode);
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawEllipse(circle);
                const int side = 13;
                painter.drawPixmap(QRect((placeSize - side) / 2, (placeSize - side) / 2, side, side),
                                   QivSymbol::pixmap(u"bolt.fill", QivColors::Icon::onPrimary, QSize(side, side),
                                                     devicePixelRatioF()));
                break;
            }
            case TrayPanelView::PlaceIcon::Code: {
                painter.setBrush(QivColors::Background::muted.color());
                painter.setPen(QPen(QivColors::Border::default_.color(), 1));
                painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
                QFont font = QivTypography::labelMedium.font();
                font.setPixelSize(11);
                font.setWeight(QFont::DemiBold);
                painter.setFont(font);
                painter.setPen(QivColors::Text::secondary.color());
                painter.drawText(circle, Qt::AlignCenter, *flag_);
                break;
            }
            case TrayPanelView::PlaceIcon::Emoji: {
                QFont font = QivTypography::body.font();
                font.setPixelSize(22);
                font.setWeight(QFont::Normal);
                painter.setFont(font);
                painter.drawText(circle, Qt::AlignCenter, *flag_);
                break;
            }
        }
    }

private:
    std::optional<QString> flag_;
};

// The node card's rounded background.
class CardView final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), cardRadius, cardRadius);
        painter.fillPath(card, QivColors::Background::page.color());
    }
};

}  // namespace

TrayPanelView::Content TrayPanelView::Content::make(TrayStatus status, std::optional<TrayConnectionSummary> connection,
                                                    std::optional<ShellShortcut> showMainWindowShortcut) {
    if (connection) return {connection->status, *connection, true, std::move(showMainWindowShortcut)};
    return {status, TrayConnectionSummary::placeholder(status), false, std::move(showMainWindowShortcut)};
}

TrayPanelView::PlaceIcon TrayPanelView::placeIcon(const std::optional<QString>& flag) {
    if (!flag) return PlaceIcon::Bolt;
    for (char32_t scalar : flag->toUcs4()) {
        if (scalar >= 128) return PlaceIcon::Emoji;
    }
    return PlaceIcon::Code;
}

TrayPanelView::TrayPanelView(Content content, TrayPanelActions actions, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), actions_(std::move(actions)) {
    setFixedWidth(panelWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(partSpacing);

    header_ = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(itemSpacing);
    headerRow->addWidget(new QivBrandLogo(32, header_));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QLabel* product = label(header_, QivTypography::bodyMedium, QivColors::Text::primary);
    product->setText(ShellStrings::trayPanelTitle());
    statusLabel_ = label(header_, QivTypography::micro, QivColors::Text::tertiary);
    names->addWidget(product);
    names->addWidget(statusLabel_);
    headerRow->addLayout(names);
    headerRow->addStretch(1);
    headerRow->addSpacing(minimumGap);
    switch_ = new ConnectionSwitch(header_);
    headerRow->addWidget(switch_);
    connect(switch_, &QAbstractButton::clicked, this, [this] { actions_.toggleConnection(); });
    stack->addWidget(header_);

    card_ = new CardView(this);
    card_->setFixedHeight(cardHeight);
    auto* cardRow = new QHBoxLayout(card_);
    cardRow->setContentsMargins(itemSpacing, 0, itemSpacing, 0);
    cardRow->setSpacing(itemSpacing);
    cardRow->addWidget(new PlaceIconView(card_));
    auto* node = new QVBoxLayout;
    node->setSpacing(1);
    auto* title = new QivElidedLabel(QString(), {.tooltip = QivElidedLabel::Tooltip::None}, card_);
    title->setObjectName(QStringLiteral("nodeTitle"));
    qivTextStyle(*title, QivTypography::labelMedium);
    qivForeground(*title, QivColors::Text::primary);
    QLabel* subtitle = label(card_, QivTypography::micro, QivColors::Text::tertiary);
    subtitle->setObjectName(QStringLiteral("nodeSubtitle"));
    node->addStretch(1);
    node->addWidget(title);
    node->addWidget(subtitle);
    node->addStretch(1);
    cardRow->addLayout(node, 1);
    cardRow->addSpacing(minimumGap);
    change_ = new TextButton(ShellStrings::trayChangeNode(), card_);
    cardRow->addWidget(change_);
    connect(change_, &QAbstractButton::clicked, this, [this] { actions_.open(DesignFrame::M03); });
    stack->addWidget(card_);

    stack->addWidget(menuBarPanelViewLine(this));

    auto* list = new QVBoxLayout;
    list->setSpacing(0);
    auto addRow = [&](const QString& title, std::optional<QString> hint, TrayPanelRow::Role role,
                      std::function<void()> action) {
        auto* row = new TrayPanelRow(title, std::move(hint), role, this);
        connect(row, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        list->addWidget(row);
        rows_.push_back(row);
    };
    using Role = TrayPanelRow::Role;
    addRow(ShellStrings::trayShowMainWindow(), std::nullopt, Role::Normal, [this] { actions_.showMainWindow(); });
    addRow(ShellStrings::trayNewTab(), std::nullopt, Role::Normal, [this] { actions_.newTab(); });
    addRow(ShellStrings::traySpeedTest(), std::nullopt, Role::Normal, [this] { actions_.open(DesignFrame::M31); });
    addRow(ShellStrings::traySupport(), std::nullopt, Role::Normal, [this] { actions_.open(DesignFrame::M16); });
    addRow(ShellStrings::traySettings(), std::nullopt, Role::Normal, [this] { actions_.open(DesignFrame::M10); });
    list->addSpacing(4);
    list->addWidget(menuBarPanelViewLine(this));
    list->addSpacing(4);
    // The quit row shows the quit command's own Linux shortcut.
    addRow(ShellStrings::trayQuit(), shortcut(ShellCommand::Quit)->label(), Role::Destructive,
           [this] { actions_.quit(); });
    stack->addLayout(list);

    present(content_);
    setFixedHeight(sizeHint().height());
}

void TrayPanelView::setContent(Content content) {
    if (content == content_) return;
    content_ = std::move(content);
    present(content_);
}

void TrayPanelView::present(const Content& content) {
    const TrayConnectionSummary& connection = content.connection;
    header_->setAccessibleName(accessibilityLabel(content.status));
    statusLabel_->setText(connection.statusText);
    qivForeground(*statusLabel_,
                  content.status == TrayStatus::Connected ? QivColors::Text::success : QivColors::Text::tertiary);
    auto* toggle = static_cast<ConnectionSwitch*>(switch_);
    toggle->setOn(connection.isOn);
    toggle->setEnabled(connection.isToggleEnabled);
    toggle->setToolTip(content.isConnectionWired ? wiredTooltip : unwiredTooltip);
    static_cast<PlaceIconView*>(card_->findChild<QWidget*>(QStringLiteral("placeIcon")))->setFlag(connection.flag);
    card_->findChild<QLabel*>(QStringLiteral("nodeTitle"))->setText(connection.nodeTitle);
    auto* subtitle = card_->findChild<QLabel*>(QStringLiteral("nodeSubtitle"));
    subtitle->setText(connection.nodeSubtitle.value_or(QString()));
    subtitle->setVisible(connection.nodeSubtitle.has_value());
    rows_.front()->setKeyHint(content.showMainWindowShortcut
                                  ? std::optional<QString>(content.showMainWindowShortcut->label())
                                  : std::nullopt);
}

void TrayPanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QivColors::Background::card.color());
}

}  // namespace qiv
