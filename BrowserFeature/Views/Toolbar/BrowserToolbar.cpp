#include "BrowserFeature/Views/Toolbar/BrowserToolbar.h"

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Toolbar/Omnibox.h"
#include "BrowserFeature/Views/Toolbar/ToolbarIconButton.h"
#include "DesignKit/Tokens/QivColors.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

// The tooltips name the command and its shortcut as the shell shows keys here.
struct Item {
    const char* symbol;
    QString (*help)();
    double iconSize;
};

constexpr Item backItem{"arrow.left", &BrowserStrings::toolbarBack, BrowserMetrics::toolbarIconSize};
constexpr Item forwardItem{"arrow.right", &BrowserStrings::toolbarForward, BrowserMetrics::toolbarIconSize};
constexpr Item stopItem{"xmark", &BrowserStrings::toolbarStop, BrowserMetrics::toolbarIconSize};
constexpr Item reloadItem{"arrow.clockwise", &BrowserStrings::toolbarReload, BrowserMetrics::toolbarIconSize};
constexpr Item incognitoItem{"eyeglasses", &BrowserStrings::toolbarIncognito, BrowserMetrics::toolbarTrailingIconSize};
constexpr Item downloadsItem{"arrow.down.to.line", &BrowserStrings::toolbarDownloads,
                             BrowserMetrics::toolbarTrailingIconSize};
constexpr Item menuItem{"ellipsis", &BrowserStrings::toolbarMenu, BrowserMetrics::toolbarTrailingIconSize};

// A page that has just started still shows a sliver.
constexpr double minimumProgress = 0.05;
// Downloads of unknown size still show a short arc.
constexpr double minimumRing = 0.04;
constexpr double ringInset = 2;
constexpr double ringWidth = 2;

ToolbarIconButton* button(const Item& item, bool rotated, std::function<void()> action, const BrowserPalette& palette,
                          QWidget* parent) {
    return new ToolbarIconButton(QString::fromUtf8(item.symbol), item.help(), true, item.iconSize, rotated, false,
                                 std::move(action), palette, parent);
}

// The loading bar over the divider.
class ProgressBar : public QWidget {
public:
    explicit ProgressBar(QWidget* parent) : QWidget(parent) {
        setAccessibleName(BrowserStrings::toolbarLoading());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QivColors::Brand::primary.color());
    }
};

// The arc over the downloads button: clicks go through to the button.
class DownloadsRing : public QWidget {
public:
    explicit DownloadsRing(QWidget* button) : QWidget(button) {
        setAccessibleName(BrowserStrings::toolbarDownloading());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(button->rect());
    }

    void setFraction(double fraction) {
        if (fraction_ == fraction) return;
        fraction_ = fraction;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QivColors::Brand::primary.color(), ringWidth);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The stroke is centred on the circle inset from the square.
        const double edge = ringInset + ringWidth / 2;
        const QRectF circle = QRectF(rect()).adjusted(edge, edge, -edge, -edge);
        // From twelve o'clock, clockwise (Qt counts angles anticlockwise).
        painter.drawArc(circle, 90 * 16, -int(std::lround(fraction_ * 360 * 16)));
    }

private:
    double fraction_ = 0;
};

}  // namespace

BrowserToolbar::BrowserToolbar(Dependencies dependencies, const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), session_(dependencies.session), center_(dependencies.downloads), palette_(palette) {
    setFixedHeight(int(BrowserMetrics::toolbarHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(BrowserMetrics::toolbarLeading), 0, int(BrowserMetrics::toolbarLeading), 0);
    row->setSpacing(int(BrowserMetrics::toolbarButtonSpacing));

    BrowserSession& session = session_;
    back_ = button(
        backItem, false, [&session] { session.goBack(); }, palette, this);
    forward_ = button(
        forwardItem, false, [&session] { session.goForward(); }, palette, this);
    stop_ = button(
        stopItem, false, [&session] { session.stopLoading(); }, palette, this);
    reload_ = button(
        reloadItem, false, [&session] { session.reload(); }, palette, this);
    omnibox_ = new Omnibox(
        {session, dependencies.addressBar, dependencies.sleeper, dependencies.dismissal, dependencies.omniboxAnchor},
        palette, this);
    for (QWidget* item : {static_cast<QWidget*>(back_), static_cast<QWidget*>(forward_), static_cast<QWidget*>(stop_),
                          static_cast<QWidget*>(reload_)})
        row->addWidget(item, 0, Qt::AlignVCenter);
    row->addWidget(omnibox_, 1, Qt::AlignVCenter);

    if (session.scope() == BrowserScope::Normal) {
        incognito_ = button(
            incognitoItem, false,
            [&session] {
                if (session.actions().openIncognito) session.actions().openIncognito(std::nullopt);
            },
            palette, this);
        downloads_ = button(downloadsItem, false, {}, palette, this);
        if (center_) {
            downloads_->setAction([&session] { session.showDownloads(); });
            ring_ = new DownloadsRing(downloads_);
            connect(center_, &BrowserDownloadCenter::changed, this, &BrowserToolbar::follow);
        } else {
            downloads_->setEnabled(false);
        }
        row->addWidget(incognito_, 0, Qt::AlignVCenter);
        row->addWidget(downloads_, 0, Qt::AlignVCenter);
    }
    // The three dots stand upright.
    menu_ = button(
        menuItem, true, [this] { Q_EMIT menuToggleRequested(); }, palette, this);
    row->addWidget(menu_, 0, Qt::AlignVCenter);
    if (dependencies.menuAnchor) dependencies.menuAnchor->publish(menu_);

    progress_ = new ProgressBar(this);
    connect(&session_, &BrowserSession::changed, this, &BrowserToolbar::follow);
    follow();
}

BrowserToolbar::~BrowserToolbar() = default;

void BrowserToolbar::setFocusSerial(int serial) {
    omnibox_->setFocusSerial(serial);
}

void BrowserToolbar::setMenuOpen(bool open) {
    menu_->setHighlighted(open);
}

std::optional<double> BrowserToolbar::progressFraction(const BrowserTabRuntime& runtime) {
    if (!runtime.isLoading) return std::nullopt;
    return runtime.progress < 1 ? std::max(runtime.progress, minimumProgress) : 1.0;
}

std::optional<double> BrowserToolbar::ringFraction(std::int64_t activeCount, std::optional<double> aggregateProgress) {
    if (activeCount <= 0) return std::nullopt;
    return std::max(aggregateProgress.value_or(0), minimumRing);
}

QSize BrowserToolbar::sizeHint() const {
    return {QWidget::sizeHint().width(), int(BrowserMetrics::toolbarHeight)};
}

void BrowserToolbar::follow() {
    const BrowserTabRuntime runtime = session_.activeRuntime();
    back_->setEnabled(runtime.canGoBack);
    forward_->setEnabled(runtime.canGoForward);
    stop_->setVisible(runtime.isLoading);
    reload_->setVisible(!runtime.isLoading);
    const auto tab = session_.activeTab();
    reload_->setEnabled(tab && tab->url);

    if (incognito_) incognito_->setEnabled(bool(session_.actions().openIncognito));
    if (downloads_ && center_) {
        downloads_->setHighlighted(session_.activeInternalPage() == BrowserInternalPage::Downloads);
        const auto fraction = ringFraction(center_->activeCount(session_.scope()), center_->aggregateProgress());
        ring_->setVisible(fraction.has_value());
        if (fraction) static_cast<DownloadsRing*>(ring_)->setFraction(*fraction);
    }

    progressFraction_ = progressFraction(runtime);
    placeProgress();
}

void BrowserToolbar::placeProgress() {
    progress_->setVisible(progressFraction_.has_value());
    if (!progressFraction_) return;
    const int strip = int(BrowserMetrics::progressHeight);
    progress_->setGeometry(0, height() - strip, int(std::lround(width() * *progressFraction_)), strip);
    progress_->raise();
}

void BrowserToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeProgress();
}

void BrowserToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette_.toolbarBackground.color());
    // The divider, one pixel centred in the two-pixel strip along the bottom.
    const double strip = BrowserMetrics::progressHeight;
    painter.fillRect(QRectF(0, height() - strip + (strip - 1) / 2, width(), 1), palette_.divider.color());
}

}  // namespace qiv
