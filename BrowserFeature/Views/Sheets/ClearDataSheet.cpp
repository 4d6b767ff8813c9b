#include "BrowserFeature/Views/Sheets/ClearDataSheet.h"

#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Sheets/BrowserSheetText.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QEvent>

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace qiv {
namespace {

// One segment of the range control: its title only; the track under it draws
// the chosen one's lifted pill.
class RangeButton : public QAbstractButton {
public:
    RangeButton(const QString& title, const BrowserPalette& palette, QWidget* parent)
        : QAbstractButton(parent), palette_(palette) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(30);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {60, 30}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qivTextStyle(painter, isChecked() ? QivTypography::labelMedium : QivTypography::caption);
        qivForeground(painter, isChecked() ? palette_.textPrimary : palette_.textSecondary);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    const BrowserPalette& palette_;
};

// One category: the check box, the title and the model's detail line.
class CategoryRow : public QAbstractButton {
public:
    CategoryRow(const QString& title, const BrowserPalette& palette, QWidget* parent)
        : QAbstractButton(parent), palette_(palette) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(9 + 20 + 2 + 17 + 9);
    }

    void setDetail(const QString& detail) {
        detail_ = detail;
        setAccessibleDescription(detail);
        update();
    }
    const QString& detail() const { return detail_; }
    QSize sizeHint() const override { return {300, height()}; }

protected:
    // The toggle is the model's; the row only reports the click.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(1, (height() - 16) / 2.0, 16, 16);
        QPainterPath square;
        square.addRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
        if (isChecked()) {
            painter.fillPath(square, QivColors::Brand::primary.color());
            QPen tick(QivColors::Text::onPrimary.color(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(tick);
            painter.drawPolyline(QPolygonF{box.topLeft() + QPointF(4.5, 8.5), box.topLeft() + QPointF(7, 11),
                                           box.topLeft() + QPointF(11.5, 5.5)});
        } else {
            painter.setPen(QPen(palette_.iconTertiary.color(), 1.4));
            painter.drawPath(square);
        }
        const double left = box.right() + 12;
        qivTextStyle(painter, QivTypography::bodyMedium);
        qivForeground(painter, palette_.textPrimary);
        painter.drawText(QRectF(left, 9, width() - left, 20), Qt::AlignLeft | Qt::AlignVCenter, text());
        qivTextStyle(painter, QivTypography::caption);
        qivForeground(painter, palette_.textTertiary);
        painter.drawText(QRectF(left, 31, width() - left, 17), Qt::AlignLeft | Qt::AlignVCenter, detail_);
    }

private:
    const BrowserPalette& palette_;
    QString detail_;
};

// The quiet rounded field the range segments sit in, and under the chosen
// segment its pill on the panel colour casting the card shadow. The widget is
// the field grown by the shadow's reach, so the shadow is not cut at the
// field's edge; it follows `slot`, which holds the field's place in the sheet's
// layout, and lies under its siblings, so the rows below keep their clicks.
class SegmentTrack : public QWidget {
public:
    SegmentTrack(QWidget& slot, const BrowserPalette& palette, QWidget* parent)
        : QWidget(parent), slot_(slot), palette_(palette) {
        slot.installEventFilter(this);
    }

    static QMargins shadowRoom() {
        const QMarginsF reach = QivShadowPainter::margins(QivShadows::card());
        return {int(std::ceil(reach.left())), int(std::ceil(reach.top())), int(std::ceil(reach.right())),
                int(std::ceil(reach.bottom()))};
    }
    QRect field() const { return rect().marginsRemoved(shadowRoom()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &slot_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            setGeometry(slot_.geometry().marginsAdded(shadowRoom()));
            lower();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(field()), 10, 10);
        painter.fillPath(track, palette_.subtleBackground.color());
        for (auto* segment : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            if (!segment->isChecked()) continue;
            QPainterPath pill;
            pill.addRoundedRect(QRectF(segment->geometry()), 8, 8);
            QivShadowPainter::paint(painter, pill, QivShadows::card());
            painter.fillPath(pill, palette_.panelBackground.color());
        }
    }

private:
    QWidget& slot_;
    const BrowserPalette& palette_;
};

}  // namespace

ClearDataSheet::ClearDataSheet(BrowserClearDataModel& model, BrowserSheets& sheets, const BrowserPalette& palette,
                               QWidget* parent)
    : QWidget(parent), model_(model), sheets_(sheets), palette_(palette) {
    setAccessibleName(BrowserStrings::clearDataTitle());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(16);
    root->addWidget(sheetLabel(BrowserStrings::clearDataTitle(), QivTypography::pageTitle, palette.textPrimary, this));

    auto* rangeSection = new QVBoxLayout;
    rangeSection->setSpacing(8);
    rangeSection->addWidget(
        sheetLabel(BrowserStrings::clearDataRange(), QivTypography::labelMedium, palette.textSecondary, this));
    auto* slot = new QWidget(this);
    slot->setFixedHeight(3 + 30 + 3);
    // Only keeps the place: the segments over it take the clicks.
    slot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* track = new SegmentTrack(*slot, palette, this);
    auto* segments = new QHBoxLayout(track);
    const QMargins room = SegmentTrack::shadowRoom();
    segments->setContentsMargins(room.left() + 3, room.top() + 3, room.right() + 3, room.bottom() + 3);
    segments->setSpacing(4);
    for (const BrowserClearRange range : allBrowserClearRanges) {
        auto* button = new RangeButton(title(range), palette, track);
        connect(button, &QAbstractButton::clicked, this, [this, range] {
            model_.setRange(range);
            refresh();
        });
        connect(button, &QAbstractButton::toggled, track, qOverload<>(&QWidget::update));
        segments->addWidget(button, 1);
        ranges_[range] = button;
    }
    rangeSection->addWidget(slot);
    root->addLayout(rangeSection);

    auto* list = new QVBoxLayout;
    list->setSpacing(0);
    for (const BrowserClearCategory category : allBrowserClearCategories) {
        auto* row = new CategoryRow(title(category), palette, this);
        connect(row, &QAbstractButton::clicked, this, [this, category] { model_.toggle(category); });
        list->addWidget(row);
        categories_[category] = row;
        if (category != allBrowserClearCategories.back()) list->addWidget(sheetDivider(palette.divider, this));
    }
    root->addLayout(list);

    errorLine_ = sheetLabel(BrowserStrings::clearDataFailed(), QivTypography::caption, QivColors::Text::danger, this);
    errorLine_->setWordWrap(true);
    root->addWidget(errorLine_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    cancel_ = BrowserDialogButton::cancel([this] { sheets_.dismissModal(); }, palette, this);
    buttons->addWidget(cancel_);
    clear_ = new BrowserDialogButton(
        BrowserStrings::clearDataClear(), BrowserDialogButton::Role::Destructive, true, [this] { clearPressed(); },
        palette, this);
    buttons->addWidget(clear_);
    root->addLayout(buttons);

    connect(&model_, &BrowserClearDataModel::changed, this, [this] { refresh(); });
    refresh();
}

QString ClearDataSheet::detailText(BrowserClearCategory category) const {
    return static_cast<CategoryRow*>(categories_.at(category))->detail();
}

void ClearDataSheet::refresh() {
    const auto& state = model_.state();
    for (const auto& [range, button] : ranges_) {
        button->setChecked(state.range == range);
        button->update();
    }
    for (const auto& [category, row] : categories_) {
        row->setChecked(model_.isSelected(category));
        static_cast<CategoryRow*>(row)->setDetail(QString::fromStdString(model_.detail(category)));
    }
    errorLine_->setVisible(state.phase == BrowserClearDataModel::Phase::Failed);
    const bool clearing = state.phase == BrowserClearDataModel::Phase::Clearing;
    clear_->setText(clearing ? BrowserStrings::clearDataClearing() : BrowserStrings::clearDataClear());
    clear_->setEnabled(model_.canClear());
    clear_->updateGeometry();
}

void ClearDataSheet::clearPressed() {
    if (!model_.needsCookieConfirmation()) {
        run();
        return;
    }
    if (confirmation_) return;
    const QString title = BrowserStrings::clearDataConfirmationTitle();
    // The title is the box's own first line too: the window manager's title bar
    // may cut it, the box never does.
    confirmation_ = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, window());
    confirmation_->setInformativeText(BrowserStrings::clearDataConfirmationMessage());
    confirmation_->setObjectName(QStringLiteral("cookieConfirmation"));
    // Wide enough for the title bar's text, the application's name after it,
    // and the bar's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(confirmation_->layout())) {
        const QString bar = title + QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
        const int wanted = QFontMetrics(confirmation_->font()).horizontalAdvance(bar) + confirmationTitleBarRoom;
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    auto* clear = confirmation_->addButton(BrowserStrings::clearDataClear(), QMessageBox::DestructiveRole);
    confirmation_->addButton(BrowserStrings::cancel(), QMessageBox::RejectRole);
    confirmation_->setDefaultButton(qobject_cast<QPushButton*>(confirmation_->buttons().last()));
    confirmation_->setAttribute(Qt::WA_DeleteOnClose);
    connect(confirmation_, &QMessageBox::buttonClicked, this, [this, clear](QAbstractButton* button) {
        confirmation_ = nullptr;
        if (button == clear) run();
    });
    connect(confirmation_, &QObject::destroyed, this, [this] { confirmation_ = nullptr; });
    confirmation_->open();
}

void ClearDataSheet::run() {
    // The clearing belongs to the window's sheets, not to this view, which may be gone
    // by the time it ends.
    spawn(
        [&model = model_, &sheets = sheets_]() -> QCoro::Task<void> {
            const auto alive = sheets.lifetime();
            const bool ok = co_await model.clear();
            if (!alive) co_return;
            if (!ok) co_return;
            sheets.dismissModal();
            sheets.showNotice(BrowserStrings::clearDataCleared());
        },
        &sheets_);
}

}  // namespace qiv
