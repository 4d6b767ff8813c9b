#include "BrowserFeature/Views/Pages/Library/BrowserLibraryPageView.h"

#include "BrowserFeature/Library/BrowserLibraryListModel.h"
#include "BrowserFeature/Library/BrowserLibrarySectionText.h"
#include "BrowserFeature/Session/BrowserLibraryPageModel.h"
#include "BrowserFeature/Session/BrowserMenuItem.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Pages/Library/LibraryList.h"
#include "BrowserFeature/Views/Sheets/BrowserModalHost.h"
#include "BrowserFeature/Views/Window/NoticeToast.h"
#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

#include <cmath>

namespace qiv {

namespace {

QPainterPath browserLibraryPageViewRounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QLabel* label(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    return label;
}

// One button of the section switch: the section's title and its number of
// entries, on a raised card while selected.
class SectionButton final : public QAbstractButton {
public:
    static constexpr double sidePadding = 16;
    static constexpr double spacing = 6;
    static constexpr int height = 32;
    static constexpr double radius = 10;

    SectionButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setCheckable(true);
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    void present(bool selected, std::size_t count) {
        count_ = count;
        setChecked(selected);
        setAccessibleName(text() + BrowserStrings::listSeparator() + QString::number(count) +
                          BrowserStrings::libraryItemCountSuffix());
        updateGeometry();
        if (parentWidget()) parentWidget()->update();
    }
    std::size_t count() const { return count_; }

    QSize sizeHint() const override {
        const double title = QFontMetricsF(titleStyle().font()).horizontalAdvance(text());
        const double number = QFontMetricsF(QivTypography::caption.font()).horizontalAdvance(QString::number(count_));
        return {int(std::ceil(sidePadding + title + spacing + number + sidePadding)), height};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        const QivColorToken colour = isChecked() ? QivColors::Text::brand : QivColors::Text::secondary;
        const double title = QFontMetricsF(titleStyle().font()).horizontalAdvance(text());
        qivTextStyle(painter, titleStyle());
        qivForeground(painter, colour);
        painter.drawText(QRectF(sidePadding, 0, title + 1, frame.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        qivTextStyle(painter, QivTypography::caption);
        painter.setOpacity(0.8);
        painter.drawText(QRectF(sidePadding + title + spacing, 0, frame.width(), frame.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(count_));
    }

private:
    const QivTextStyle& titleStyle() const { return isChecked() ? QivTypography::bodyMedium : QivTypography::body; }

    std::size_t count_ = 0;
};

// The section switch's tray: the muted rounded rectangle behind the buttons.
class SwitchTray final : public QWidget {
public:
    static constexpr int padding = 3;
    static constexpr double radius = 12;

    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(browserLibraryPageViewRounded(QRectF(rect()), radius), QivColors::Background::muted.color());
        // The selected button's raised card, drawn here so its shadow is not
        // cut off at the button's edges.
        for (auto* button : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            if (!button->isChecked()) continue;
            const QPainterPath shape = browserLibraryPageViewRounded(QRectF(button->geometry()), SectionButton::radius);
            QivShadowPainter::paint(painter, shape, QivShadows::card());
            painter.fillPath(shape, QivColors::Background::card.color());
        }
    }
};

// The search field's capsule in the page colour, without a border.
class SearchCapsule final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        painter.fillPath(browserLibraryPageViewRounded(frame, frame.height() / 2), QivColors::Background::page.color());
    }
};

// "清除浏览数据…": a bordered capsule on the card colour.
class CapsuleButton final : public QAbstractButton {
public:
    static constexpr double sidePadding = 14;

    CapsuleButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override {
        const double title = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text());
        return {int(std::ceil(sidePadding * 2 + title)), BrowserLibraryPageView::controlHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(QivColors::Background::card.color());
        painter.setPen(QPen(QivColors::Border::default_.color(), 1));
        painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, QivColors::Text::primary);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
};

// The one-point rule under the header.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QivColors::Border::default_.color());
    }
};

QString colourName(QivColorToken token) {
    return token.color().name(QColor::HexArgb);
}

}  // namespace

BrowserLibraryPageView::BrowserLibraryPageView(BrowserLibraryPageModel& model, const Clock& clock,
                                               BrowserSheets* sheets, Sleeper* sleeper, QWidget* parent)
    : QWidget(parent), model_(model), clock_(clock), confirm_(&BrowserLibraryPageView::askWithMessageBox) {
    setObjectName(QStringLiteral("browserLibraryPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the switch, the search field, then the two clearing buttons at the trailing end.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 22, 24, 14);
    header->setSpacing(12);
    auto* tray = new SwitchTray(this);
    auto* trayRow = new QHBoxLayout(tray);
    trayRow->setContentsMargins(SwitchTray::padding, SwitchTray::padding, SwitchTray::padding, SwitchTray::padding);
    trayRow->setSpacing(4);
    for (const auto section : allBrowserLibrarySections) {
        auto* button = new SectionButton(BrowserLibrarySectionText::title(section), tray);
        connect(button, &QAbstractButton::clicked, this, [this, section] { model_.show(section); });
        sections_[section == BrowserLibrarySection::Bookmarks ? 0 : 1] = button;
        trayRow->addWidget(button);
    }
    header->addWidget(tray, 0, Qt::AlignVCenter);

    auto* capsule = new SearchCapsule(this);
    capsule->setFixedSize(searchWidth, controlHeight);
    auto* searchRow = new QHBoxLayout(capsule);
    searchRow->setContentsMargins(14, 0, 14, 0);
    searchRow->setSpacing(8);
    auto* glass = new QLabel(capsule);
    glass->setPixmap(QivSymbol::pixmap(QStringLiteral("magnifyingglass"), QivColors::Icon::tertiary, QSize(13, 13),
                                       devicePixelRatioF()));
    searchRow->addWidget(glass);
    search_ = new QLineEdit(capsule);
    search_->setFrame(false);
    search_->setObjectName(QStringLiteral("librarySearch"));
    qivTextStyle(*search_, QivTypography::caption);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                               .arg(colourName(QivColors::Text::primary)));
    QPalette fieldColours = search_->palette();
    fieldColours.setColor(QPalette::PlaceholderText, QivColors::Text::tertiary.color());
    search_->setPalette(fieldColours);
    searchRow->addWidget(search_, 1);
    header->addWidget(capsule, 0, Qt::AlignVCenter);
    header->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    clearHistory_ = new QPushButton(BrowserStrings::libraryClearHistory(), this);
    clearHistory_->setFlat(true);
    clearHistory_->setCursor(Qt::PointingHandCursor);
    clearHistory_->setFixedHeight(controlHeight);
    qivTextStyle(*clearHistory_, QivTypography::labelMedium);
    const QColor disabled = QivColors::Text::danger.color();
    clearHistory_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0 10px; color: %1; }"
                       " QPushButton:disabled { color: rgba(%2, %3, %4, 40%); }")
            .arg(colourName(QivColors::Text::danger))
            .arg(disabled.red())
            .arg(disabled.green())
            .arg(disabled.blue()));
    header->addWidget(clearHistory_, 0, Qt::AlignVCenter);

    clearData_ = new CapsuleButton(BrowserStrings::libraryClearData(), this);
    // The menu's shortcut for the sheet, as the window binds it; the page binds none.
    clearData_->setToolTip(BrowserStrings::libraryClearDataHintOpen() +
                           shortcut(BrowserMenuItem::ClearData).value_or(QString()) + BrowserStrings::keyHintClose());
    header->addWidget(clearData_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new Divider(this));

    content_ = new QStackedWidget(this);
    rows_ = new BrowserLibraryListModel(model_.session().library(), clock_, this);
    rows_->show(model_.state().section, model_.query());
    list_ = new LibraryList(model_, *rows_, content_);
    list_->setObjectName(QStringLiteral("libraryList"));
    list_->setAccessibleName(BrowserLibrarySectionText::title(model_.state().section));
    content_->addWidget(list_);
    list_->installEventFilter(this);

    empty_ = new QWidget(content_);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    emptySymbol_ = new QLabel(empty_);
    emptySymbol_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptySymbol_);
    emptyTitle_ = label(QString(), QivTypography::cardTitle, QivColors::Text::primary, empty_);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle_);
    emptyDetail_ = label(QString(), QivTypography::caption, QivColors::Text::tertiary, empty_);
    emptyDetail_->setAlignment(Qt::AlignCenter);
    emptyDetail_->setWordWrap(true);
    emptyColumn->addWidget(emptyDetail_);
    emptyColumn->addStretch(1);
    content_->addWidget(empty_);
    column->addWidget(content_, 1);

    // Sheets opened from here (the bookmark editor, the clear-data sheet) show
    // over the page, always in the light set.
    if (sheets) modalHost_ = new BrowserModalHost(*sheets, BrowserPalette::light(), this);
    // Above the sheets, as over the browser page: clearing data or saving a
    // bookmark here says so here, not on the browser page out of sight.
    if (sleeper) toast_ = new NoticeToast(model_.session().notices(), *sleeper, this);

    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setQuery(text); });
    connect(clearHistory_, &QPushButton::clicked, this, [this] { model_.setConfirmingClearHistory(true); });
    connect(clearData_, &QAbstractButton::clicked, this, [this] { model_.presentClearData(); });
    connect(&model_, &BrowserLibraryPageModel::changed, this, &BrowserLibraryPageView::refresh);
    connect(&model_.session(), &BrowserSession::changed, this, &BrowserLibraryPageView::refresh);
    connect(&model_.session().library(), &BrowserLibrary::changed, this, &BrowserLibraryPageView::refresh);
    refresh();
}

QAbstractButton* BrowserLibraryPageView::sectionButton(BrowserLibrarySection section) const {
    return sections_[section == BrowserLibrarySection::Bookmarks ? 0 : 1];
}

QAbstractScrollArea* BrowserLibraryPageView::scrollArea() const {
    return list_;
}

void BrowserLibraryPageView::setTimeZone(const QTimeZone& zone) {
    rows_->setTimeZone(zone);
    refresh();
}

void BrowserLibraryPageView::askWithMessageBox(QWidget& page, std::function<void(bool)> answer) {
    auto* box = new QMessageBox(&page);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(BrowserStrings::libraryClearHistoryTitle());
    box->setText(BrowserStrings::libraryClearHistoryTitle());
    box->setInformativeText(BrowserStrings::libraryClearHistoryMessage());
    QPushButton* clear = box->addButton(BrowserStrings::libraryClearHistoryConfirm(), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(BrowserStrings::cancel(), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    // Wide enough that the one sentence stays on one line.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(320, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    QObject::connect(box, &QDialog::finished, box,
                     [box, clear, done = std::move(answer)] { done(box->clickedButton() == clear); });
    box->open();
}

void BrowserLibraryPageView::askIfWanted() {
    if (!model_.state().confirmingClearHistory || asking_) return;
    asking_ = true;
    const auto alive = lifetime_.watch();
    confirm_(*this, [this, alive](bool clear) {
        if (!alive) return;
        asking_ = false;
        // Either way the question is over.
        if (clear)
            model_.clearHistory();
        else
            model_.setConfirmingClearHistory(false);
    });
}

void BrowserLibraryPageView::refresh() {
    const auto& state = model_.state();
    const auto& library = model_.session().library().state();
    static_cast<SectionButton*>(sections_[0])
        ->present(state.section == BrowserLibrarySection::Bookmarks, library.bookmarks().size());
    static_cast<SectionButton*>(sections_[1])
        ->present(state.section == BrowserLibrarySection::History, library.history().size());

    search_->setPlaceholderText(BrowserLibrarySectionText::searchPlaceholder(state.section));
    search_->setAccessibleName(BrowserLibrarySectionText::searchPlaceholder(state.section));
    if (const QString query = model_.query(); search_->text() != query) search_->setText(query);

    const bool history = state.section == BrowserLibrarySection::History;
    clearHistory_->setVisible(history);
    clearHistory_->setEnabled(!library.history().empty());

    const bool hasData = history ? !library.history().empty() : !library.bookmarks().empty();
    rows_->show(state.section, model_.query());
    list_->setAccessibleName(BrowserLibrarySectionText::title(state.section));
    if (rows_->rowCount() == 0) {
        emptySymbol_->setPixmap(QivSymbol::pixmap(history ? QStringLiteral("clock") : QStringLiteral("star"),
                                                  QivColors::Icon::tertiary, QSize(30, 30), devicePixelRatioF()));
        emptyTitle_->setText(hasData ? BrowserLibrarySectionText::noMatchTitle()
                                     : BrowserLibrarySectionText::emptyTitle(state.section));
        emptyDetail_->setText(BrowserLibrarySectionText::emptyDetail(state.section));
        emptyDetail_->setVisible(!hasData);
        content_->setCurrentWidget(empty_);
    } else {
        content_->setCurrentWidget(list_);
    }
    askIfWanted();
}

void BrowserLibraryPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(browserLibraryPageViewRounded(QRectF(rect()), BrowserMetrics::libraryCardRadius),
                     QivColors::Background::card.color());
}

bool BrowserLibraryPageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) clipList();
    return QWidget::eventFilter(watched, event);
}

void BrowserLibraryPageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    clipList();
}

void BrowserLibraryPageView::showEvent(QShowEvent* event) {
    // Day titles move on at midnight.
    rows_->refresh();
    QWidget::showEvent(event);
}

void BrowserLibraryPageView::clipList() {
    // Rows and the scroll bar under the card's lower corners are cut off with the card.
    const QPainterPath card = browserLibraryPageViewRounded(QRectF(rect()), BrowserMetrics::libraryCardRadius);
    const QPoint origin = list_->mapTo(this, QPoint(0, 0));
    list_->setMask(QRegion(card.translated(-origin).toFillPolygon().toPolygon()));
}

}  // namespace qiv
