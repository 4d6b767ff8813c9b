#include "AccountFeature/Views/Pages/DevicesPageView.h"

#include "AccountFeature/AccountCenterModel.h"
#include "AccountFeature/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountCardTitle.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountSpinner.h"
#include "AccountFeature/Views/Pages/AccountPageLayout.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QTimeZone>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

// The bar of the summary: the track and, from the leading edge, the fill.
class DevicesPageBar final : public QWidget {
public:
    DevicesPageBar(double fill, QWidget* parent) : QWidget(parent), fill_(fill) {
        setObjectName(QStringLiteral("devices-bar"));
        setFixedHeight(8);
        setProperty("fill", fill);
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

// One device's row with its divider.
class DevicesPageRow final : public QWidget {
public:
    DevicesPageRow(const Device& device, Date now, bool kicking, bool showsDivider, std::function<void()> onKick,
                   QWidget* parent)
        : QWidget(parent), divider_(showsDivider) {
        setObjectName(QStringLiteral("device-row-") + QString::fromStdString(device.deviceId));
        setMinimumHeight(72);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        const QString platform = QString::fromStdString(device.platform);
        row->addWidget(new DevicesPageTile(AccountPresentation::platformSymbol(platform),
                                           device.isCurrent ? QivColors::Background::brandTint
                                                            : QivColors::Background::page,
                                           this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* nameLine = new QHBoxLayout;
        nameLine->setSpacing(8);
        const QString name = device.model.empty() ? AccountPresentation::platformName(platform)
                                                  : QString::fromStdString(device.model);
        auto* title = makeAccountLabel(name, QivTypography::bodyMedium, QivColors::Text::primary, this);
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
            QString::fromStdString(device.osVersion), QString::fromStdString(device.appVersion),
            AccountPresentation::lastActive(device.lastActiveAt, now, QTimeZone::systemTimeZone()));
        detail_ = makeAccountLabel(detail, QivTypography::caption, QivColors::Text::tertiary, this);
        detail_->setObjectName(QStringLiteral("device-detail"));
        detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        detail_->setProperty("fullText", detail);
        texts->addWidget(detail_);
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

protected:
    void paintEvent(QPaintEvent*) override {
        if (!divider_) return;
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), QivColors::Border::divider.color());
    }
    // The detail loses its beginning, so the last-active text stays.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const QString full = detail_->property("fullText").toString();
        detail_->setText(detail_->fontMetrics().elidedText(full, Qt::ElideLeft, std::max(0, detail_->width())));
    }

private:
    QLabel* detail_ = nullptr;
    bool divider_;
};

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

DevicesPageView::DevicesPageView(AccountCenterModel& model, QWidget* parent)
    : AccountPageScroll(parent), model_(model) {
    setObjectName(QStringLiteral("devices-page"));
    connect(&model_, &AccountCenterModel::changed, this, &DevicesPageView::requestRender);
    rerender();
}

DevicesPageView::~DevicesPageView() {
    loadTask_.cancel();
}

void DevicesPageView::showEvent(QShowEvent* event) {
    AccountPageScroll::showEvent(event);
    if (event->spontaneous()) return;
    loadTask_.cancel();
    QPointer<AccountCenterModel> model(&model_);
    loadTask_ = spawn(
        [model]() -> QCoro::Task<void> {
            if (model) co_await model->loadDevices();
        },
        this);
}

void DevicesPageView::hideEvent(QHideEvent* event) {
    AccountPageScroll::hideEvent(event);
    if (!event->spontaneous()) loadTask_.cancel();
}

QWidget* DevicesPageView::render() {
    const auto& devices = model_.state().devices;
    const AccountPageLayout::DevicesSummary summary = AccountPageLayout::devicesSummary(devices.list);
    auto* content = new QWidget;
    QVBoxLayout* column = makeAccountPageColumn(*content);

    auto* summaryCard = new AccountPageCard(20, content);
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
    auto* count = makeAccountLabel(summary.count, QivTypography::numberLarge, QivColors::Text::brand, summaryCard);
    count->setObjectName(QStringLiteral("devices-count"));
    header->addWidget(count, 0, Qt::AlignBaseline);
    auto* limit = makeAccountLabel(summary.limit, QivTypography::caption, QivColors::Text::tertiary, summaryCard);
    limit->setObjectName(QStringLiteral("devices-limit"));
    header->addWidget(limit, 0, Qt::AlignBaseline);
    summaryStack->addLayout(header);
    summaryStack->addWidget(new DevicesPageBar(summary.fill, summaryCard));
    auto* rule = makeAccountLabel(summary.rule, QivTypography::caption, QivColors::Text::secondary, summaryCard, true);
    rule->setObjectName(QStringLiteral("devices-rule"));
    summaryStack->addWidget(rule);
    summaryCard->setAccessibleName(AccountStrings::devicesSummaryTitle() + summary.count + summary.limit);
    column->addWidget(summaryCard);

    auto* listCard = new AccountPageCard(20, content);
    listCard->setObjectName(QStringLiteral("devices-list"));
    auto* list = new QVBoxLayout(listCard);
    list->setContentsMargins(20, 16, 20, 16);
    list->setSpacing(0);
    list->addWidget(new AccountCardTitle(AccountStrings::devicesListHeader(), listCard));
    list->addSpacing(4);
    if (!devices.list && !devices.failed) {
        auto* spinner = new AccountSpinner(AccountSpinner::Size::Regular, QivColors::Brand::primary, nullptr);
        spinner->setObjectName(QStringLiteral("devices-loading"));
        list->addWidget(devicesPageStateBox(spinner, listCard));
    } else if (!devices.list) {
        auto* failure = new QWidget;
        auto* row = new QHBoxLayout(failure);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* text = makeAccountLabel(AccountStrings::devicesLoadFailed(), QivTypography::body,
                                      QivColors::Text::secondary, failure);
        text->setObjectName(QStringLiteral("devices-failed"));
        row->addWidget(text);
        auto* retry = new AccountButton(AccountStrings::retry(),
                                        AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::bodyMedium),
                                        failure);
        retry->setObjectName(QStringLiteral("devices-retry"));
        QPointer<AccountCenterModel> model(&model_);
        connect(retry, &QAbstractButton::clicked, retry, [model] {
            spawn([model]() -> QCoro::Task<void> {
                if (model) co_await model->loadDevices();
            });
        });
        row->addWidget(retry);
        list->addWidget(devicesPageStateBox(failure, listCard));
    } else {
        const auto& entries = devices.list->devices;
        if (entries.empty()) {
            auto* empty = makeAccountLabel(AccountStrings::devicesEmpty(), QivTypography::body,
                                           QivColors::Text::tertiary, nullptr);
            empty->setObjectName(QStringLiteral("devices-empty"));
            list->addWidget(devicesPageStateBox(empty, listCard));
        }
        const Date now = model_.now ? model_.now() : Date{};
        QPointer<AccountCenterModel> model(&model_);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Device& device = entries[i];
            list->addWidget(new DevicesPageRow(device, now, devices.kickingDeviceId == device.deviceId,
                                               i + 1 < entries.size(),
                                               [model, device] {
                                                   if (model) model->requestKick(device);
                                               },
                                               listCard));
        }
    }
    column->addWidget(listCard);
    column->addStretch(1);
    return content;
}

}  // namespace qiv
