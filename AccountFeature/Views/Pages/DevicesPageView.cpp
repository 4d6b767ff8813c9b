#include "AccountFeature/Views/Pages/DevicesPageView.h"

#include "AccountFeature/Center/AccountDevicesModel.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountCardTitle.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountSpinner.h"
#include "AccountFeature/Views/Pages/AccountPageLayout.h"
#include "CoreKit/BoundedText.h"
#include "CoreKit/DisplayText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DesignKit/Views/QivRowsInSight.h"

#include <QtCore/QPointer>
#include <QtCore/QTimeZone>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

// A text the device chose, as shown: on one line, without controls that
// reorder it, and no longer than a name.
QString devicesPageShown(const std::string& text) {
    return boundedText(text, &displayText::singleLine, nameBound, QStringLiteral("…"));
}

}  // namespace

// The bar of the summary: the track and, from the leading edge, the fill.
class DevicesPageBar final : public QWidget {
public:
    DevicesPageBar(double fill, QWidget* parent) : QWidget(parent), fill_(fill) {
        setObjectName(QStringLiteral("devices-bar"));
        setFixedHeight(8);
        setProperty("fill", fill);
    }
    void setFill(double fill) {
        if (fill == fill_) return;
        fill_ = fill;
        setProperty("fill", fill);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(track, QivColors::Border::default_.color());
        const double width = rect().width() * fill_;
        if (width <= 0) return;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, 0, width, height()), 4, 4);
        painter.fillPath(bar, QivColors::Brand::primary.color());
    }

private:
    double fill_;
};

namespace {

// A symbol on a rounded tile.
class DevicesPageTile final : public QWidget {
public:
    DevicesPageTile(QString symbol, QivColorToken fill, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), fill_(fill) {
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 13, 13);
        painter.fillPath(tile, fill_.color());
        painter.drawPixmap(13, 13, QivSymbol::pixmap(symbol_, QivColors::Icon::brand, {18, 18}, devicePixelRatioF()));
    }

private:
    QString symbol_;
    QivColorToken fill_;
};

// The sign-out button: danger text on the danger tint in 52 x 32, a small
// spinner in its place while the sign-out runs; the same look when disabled.
class KickButton final : public QAbstractButton {
public:
    KickButton(bool kicking, QWidget* parent) : QAbstractButton(parent), kicking_(kicking) {
        setText(AccountStrings::kickDevice());
        setFixedSize(52, 32);
        setCursor(Qt::PointingHandCursor);
        setEnabled(!kicking);
        setProperty("kicking", kicking);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isDown() ? 0.8 : 1.0);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(shape, QivColors::Background::dangerTint.color());
        if (kicking_) {
            const double side = AccountSpinner::smallSide;
            AccountSpinner::paintRing(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                                      QivColors::Text::danger, 0);
            return;
        }
        painter.setFont(QivTypography::labelMedium.font());
        painter.setPen(QivColors::Text::danger.color());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool kicking_;
};

}  // namespace

// One device's row with its divider.
class DevicesPageRow final : public QWidget {
public:
    DevicesPageRow(const AccountDeviceRow& line, Date now, std::function<void()> onKick, QWidget* parent)
        : QWidget(parent), line_(line) {
        const Device& device = line.device;
        const bool kicking = line.kicking;
        setObjectName(QStringLiteral("device-row-") + QString::fromStdString(device.deviceId));
        setFixedHeight(rowHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        const QString platform = QString::fromStdString(device.platform);
        row->addWidget(new DevicesPageTile(
            AccountPresentation::platformSymbol(platform),
            device.isCurrent ? QivColors::Background::brandTint : QivColors::Background::page, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* nameLine = new QHBoxLayout;
        nameLine->setSpacing(8);
        // What the device says of itself is cut to its place, so no name can widen the page.
        const QString name =
            device.model.empty() ? AccountPresentation::platformName(platform) : devicesPageShown(device.model);
        auto* title = new QivElidedLabel(name, Qt::ElideRight, this);
        qivTextStyle(*title, QivTypography::bodyMedium);
        qivForeground(*title, QivColors::Text::primary);
        title->setObjectName(QStringLiteral("device-name"));
        nameLine->addWidget(title);
        if (device.isCurrent) {
            auto* badge = makeAccountLabel(AccountStrings::deviceCurrent(), QivTypography::microMedium,
                                           QivColors::Text::brand, this);
            badge->setObjectName(QStringLiteral("device-current"));
            badge->setFixedHeight(16);
            badge->setContentsMargins(6, 0, 6, 0);
            badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                                     .arg(QivColors::Background::brandTint.color().name(QColor::HexArgb)));
            nameLine->addWidget(badge);
        }
        nameLine->addStretch(1);
        texts->addStretch(1);
        texts->addLayout(nameLine);
        const QString detail = AccountStrings::deviceDetail(
            devicesPageShown(device.osVersion), devicesPageShown(device.appVersion),
            AccountPresentation::lastActive(device.lastActiveAt, now, QTimeZone::systemTimeZone()));
        // The detail loses its beginning, so the last-active text stays.
        auto* detailLabel = new QivElidedLabel(detail, Qt::ElideLeft, this);
        qivTextStyle(*detailLabel, QivTypography::caption);
        qivForeground(*detailLabel, QivColors::Text::tertiary);
        detailLabel->setObjectName(QStringLiteral("device-detail"));
        texts->addWidget(detailLabel);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        row->addSpacing(8);
        if (!device.isCurrent) {
            auto* kick = new KickButton(kicking, this);
            kick->setObjectName(QStringLiteral("device-kick"));
            QObject::connect(kick, &QAbstractButton::clicked, kick, [onKick = std::move(onKick)] { onKick(); });
            row->addWidget(kick, 0, Qt::AlignVCenter);
        }
        setAccessibleName(name + QStringLiteral("，") + detail);
    }

    static constexpr int rowHeight = 72;

    const AccountDeviceRow& line() const { return line_; }
    QAbstractButton* kick() const { return findChild<QAbstractButton*>(QStringLiteral("device-kick")); }
    void setDivider(bool shown) {
        if (shown == divider_) return;
        divider_ = shown;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!divider_) return;
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), QivColors::Border::divider.color());
    }

private:
    AccountDeviceRow line_;
    bool divider_ = false;
};

namespace {

QWidget* devicesPageStateBox(QWidget* inner, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setMinimumHeight(72);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    inner->setParent(box);
    layout->addWidget(inner, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return box;
}

}  // namespace

DevicesPageView::DevicesPageView(AccountDevicesModel& model, QWidget* parent)
    : AccountPageScroll(parent), model_(model) {
    setObjectName(QStringLiteral("devices-page"));
    rerender();
    connect(&model_, &AccountDevicesModel::changed, this, &DevicesPageView::follow);
    follow();
}

DevicesPageView::~DevicesPageView() {
    disconnect(&model_, nullptr, this, nullptr);
    loadTask_.cancel();
}

QWidget* DevicesPageView::rowWidget(const QString& deviceId) const {
    return rows_ ? rows_->widget(deviceId) : nullptr;
}

int DevicesPageView::rowsMade() const {
    return rows_ ? rows_->made() : 0;
}

void DevicesPageView::showEvent(QShowEvent* event) {
    AccountPageScroll::showEvent(event);
    if (event->spontaneous()) return;
    loadTask_.cancel();
    QPointer<AccountDevicesModel> model(&model_);
    loadTask_ = spawn(
        [model]() -> QCoro::Task<void> {
            if (model) co_await model->load();
        },
        this);
}

void DevicesPageView::hideEvent(QHideEvent* event) {
    AccountPageScroll::hideEvent(event);
    if (!event->spontaneous()) loadTask_.cancel();
}

// Built once; what changes is set in place by follow() and the rows' follower.
QWidget* DevicesPageView::render() {
    auto* content = new QWidget;
    QVBoxLayout* column = makeAccountPageColumn(*content);

    auto* summaryCard = new AccountPageCard(20, content);
    summary_ = summaryCard;
    summaryCard->setObjectName(QStringLiteral("devices-summary"));
    summaryCard->setMinimumHeight(128);
    auto* summaryStack = new QVBoxLayout(summaryCard);
    summaryStack->setContentsMargins(20, 20, 20, 20);
    summaryStack->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(makeAccountLabel(AccountStrings::devicesSummaryTitle(), QivTypography::cardTitle,
                                       QivColors::Text::primary, summaryCard),
                      0, Qt::AlignBaseline);
    header->addStretch(1);
    header->addSpacing(8);
    count_ = makeAccountLabel(QString(), QivTypography::numberLarge, QivColors::Text::brand, summaryCard);
    count_->setObjectName(QStringLiteral("devices-count"));
    header->addWidget(count_, 0, Qt::AlignBaseline);
    limit_ = makeAccountLabel(QString(), QivTypography::caption, QivColors::Text::tertiary, summaryCard);
    limit_->setObjectName(QStringLiteral("devices-limit"));
    header->addWidget(limit_, 0, Qt::AlignBaseline);
    summaryStack->addLayout(header);
    bar_ = new DevicesPageBar(0, summaryCard);
    summaryStack->addWidget(bar_);
    rule_ = makeAccountLabel(QString(), QivTypography::caption, QivColors::Text::secondary, summaryCard, true);
    rule_->setObjectName(QStringLiteral("devices-rule"));
    summaryStack->addWidget(rule_);
    column->addWidget(summaryCard);

    auto* listCard = new AccountPageCard(20, content);
    listCard->setObjectName(QStringLiteral("devices-list"));
    auto* list = new QVBoxLayout(listCard);
    list->setContentsMargins(20, 16, 20, 16);
    list->setSpacing(0);
    list->addWidget(new AccountCardTitle(AccountStrings::devicesListHeader(), listCard));
    list->addSpacing(4);

    auto* spinner = new AccountSpinner(AccountSpinner::Size::Regular, QivColors::Brand::primary, nullptr);
    spinner->setObjectName(QStringLiteral("devices-loading"));
    loading_ = devicesPageStateBox(spinner, listCard);
    list->addWidget(loading_);

    auto* failure = new QWidget;
    auto* row = new QHBoxLayout(failure);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* text =
        makeAccountLabel(AccountStrings::devicesLoadFailed(), QivTypography::body, QivColors::Text::secondary, failure);
    text->setObjectName(QStringLiteral("devices-failed"));
    row->addWidget(text);
    auto* retry = new AccountButton(
        AccountStrings::retry(), AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::bodyMedium), failure);
    retry->setObjectName(QStringLiteral("devices-retry"));
    QPointer<AccountDevicesModel> model(&model_);
    connect(retry, &QAbstractButton::clicked, retry, [model] {
        spawn([model]() -> QCoro::Task<void> {
            if (model) co_await model->load();
        });
    });
    row->addWidget(retry);
    failed_ = devicesPageStateBox(failure, listCard);
    list->addWidget(failed_);

    auto* emptyText =
        makeAccountLabel(AccountStrings::devicesEmpty(), QivTypography::body, QivColors::Text::tertiary, nullptr);
    emptyText->setObjectName(QStringLiteral("devices-empty"));
    empty_ = devicesPageStateBox(emptyText, listCard);
    list->addWidget(empty_);

    // Made only while in sight of the page, so a long list costs what a short one does.
    QPointer<AccountDevicesModel> held(&model_);
    rows_ = new DevicesPageRows(
        model_, *this, DevicesPageRow::rowHeight,
        [this, held](const AccountDeviceRow& line, QWidget* parent) {
            return new DevicesPageRow(
                line, model_.now(),
                [held, device = line.device] {
                    if (held) held->requestKick(device);
                },
                parent);
        },
        listCard);
    rows_->setObjectName(QStringLiteral("devices-rows"));
    rows_->setPlace([](DevicesPageRow& row, int index, int count) { row.setDivider(index + 1 < count); });
    rows_->setFocusOf([](DevicesPageRow& row) -> QWidget* { return row.kick(); });
    list->addWidget(rows_);
    column->addWidget(listCard);
    column->addStretch(1);
    return content;
}

void DevicesPageView::follow() {
    const auto& state = model_.state();
    const AccountPageLayout::DevicesSummary summary = AccountPageLayout::devicesSummary(state.list);
    count_->setText(summary.count);
    limit_->setText(summary.limit);
    bar_->setFill(summary.fill);
    rule_->setText(summary.rule);
    summary_->setAccessibleName(AccountStrings::devicesSummaryTitle() + summary.count + summary.limit);
    loading_->setVisible(!state.list && !state.failed);
    failed_->setVisible(!state.list && state.failed);
    empty_->setVisible(state.list && state.list->devices.empty());
}

}  // namespace qiv
