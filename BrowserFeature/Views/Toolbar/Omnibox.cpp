#include "BrowserFeature/Views/Toolbar/Omnibox.h"

#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Suggestions/AddressFieldActions.h"
#include "BrowserFeature/Views/Suggestions/SuggestionFrameReporter.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/Toolbar/SecurityIndicator.h"
#include "BrowserFeature/Views/Toolbar/VPNChip.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

namespace qiv {

namespace {

constexpr int starSize = 18;
constexpr int starGlyphSize = 14;

// The bookmark star: its whole square takes clicks.
class BookmarkStar : public QAbstractButton {
public:
    BookmarkStar(const BrowserPalette& palette, QWidget* parent) : QAbstractButton(parent), palette_(palette) {
        setFixedSize(starSize, starSize);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setBookmarked(false);
    }

    void setBookmarked(bool bookmarked) {
        bookmarked_ = bookmarked;
        const QString help =
            bookmarked ? BrowserStrings::omniboxRemoveBookmark() : BrowserStrings::omniboxAddBookmark();
        setToolTip(help);
        setAccessibleName(help);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPixmap glyph = QivSymbol::pixmap(bookmarked_ ? QStringLiteral("star.fill") : QStringLiteral("star"),
                                                bookmarked_ ? QivColors::Icon::brand : palette_.iconTertiary,
                                                QSize(starGlyphSize, starGlyphSize), devicePixelRatioF());
        const double inset = (starSize - starGlyphSize) / 2.0;
        painter.drawPixmap(QPointF(inset, inset), glyph);
    }

private:
    const BrowserPalette& palette_;
    bool bookmarked_ = false;
};

}  // namespace

Omnibox::Omnibox(Dependencies dependencies, const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent),
      session_(dependencies.session),
      model_(dependencies.model),
      palette_(palette),
      fieldSession_(dependencies.session),
      row_(new QHBoxLayout(this)),
      indicator_(new SecurityIndicator(palette, this)),
      field_(new BrowserTextField(BrowserStrings::omniboxName(), 0, this)),
      star_(new BookmarkStar(palette, this)) {
    setFixedHeight(int(BrowserMetrics::omniboxHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row_->setSpacing(int(spacing));
    row_->addWidget(indicator_, 0, Qt::AlignVCenter);
    row_->addWidget(field_, 1, Qt::AlignVCenter);
    row_->addWidget(star_, 0, Qt::AlignVCenter);

    field_->setPlaceholder(BrowserStrings::addressPrompt());
    // Editing starts from the full address, read when the field takes the keyboard.
    auto* actions = new AddressFieldActions(
        model_, fieldSession_, [&session = session_] { return session.addressEditingText(); }, dependencies.sleeper,
        this);
    field_->setActions(actions->actions());
    connect(star_, &QAbstractButton::clicked, this, [this] { session_.documentCommands().toggleBookmark(); });

    if (dependencies.anchor) dependencies.anchor->publish(this);
    if (dependencies.dismissal)
        new SuggestionFrameReporter(*this, *dependencies.dismissal, BrowserSuggestionDismissal::Field::AddressBar,
                                    false);

    connect(&model_, &AddressBarModel::changed, this, &Omnibox::follow);
    connect(&session_, &BrowserSession::changed, this, &Omnibox::follow);
    connect(&session_, &BrowserSession::vpnStatusChanged, this, &Omnibox::follow);
    // Bookmarks live in the library, which other windows change too.
    connect(&session_.library(), &BrowserLibrary::changed, this, &Omnibox::follow);
    follow();
}

Omnibox::~Omnibox() = default;

void Omnibox::setFocusSerial(int serial) {
    field_->setFocusSerial(serial);
}

bool Omnibox::isEditing() const {
    return model_.state().isEditing;
}

double Omnibox::leadingPadding() const {
    return chip_ ? BrowserMetrics::vpnChipLeading : BrowserMetrics::omniboxTextLeading;
}

QSize Omnibox::sizeHint() const {
    return {QWidget::sizeHint().width(), int(BrowserMetrics::omniboxHeight)};
}

void Omnibox::follow() {
    const bool editing = model_.state().isEditing;
    followChip(editing);
    const auto security = session_.securityState();
    indicator_->setState(security);
    // The state none draws nothing and must not take a gap in the row.
    indicator_->setVisible(!editing && security != BrowserSecurityState::None);

    const bool greyed = !editing && session_.activeInternalPage().has_value();
    field_->setLook(
        {14, QivFontWeight::Medium, greyed ? palette_.textTertiary : palette_.textPrimary, palette_.textTertiary});
    field_->showText(editing ? model_.state().text : session_.addressDisplayText());

    star_->setVisible(session_.bookmarkableURL().has_value());
    static_cast<BookmarkStar*>(star_)->setBookmarked(session_.isActiveBookmarked());

    row_->setContentsMargins(int(leadingPadding()), 0, int(BrowserMetrics::omniboxStarTrailing), 0);
    update();
}

void Omnibox::followChip(bool editing) {
    const auto text = session_.state().vpnStatus.addressChip();
    const QString wanted = !editing && text ? QString::fromStdString(*text) : QString();
    if (chip_ && wanted == chipText_) return;
    if (!chip_ && wanted.isEmpty()) return;
    if (chip_) {
        // Possibly inside the chip's own click.
        row_->removeWidget(chip_);
        chip_->hide();
        chip_->deleteLater();
        chip_ = nullptr;
    }
    chipText_ = wanted;
    if (wanted.isEmpty()) return;
    // The window's VPN page, when the window can show it.
    chip_ = new VPNChip(
        wanted, palette_.isDark,
        [&session = session_] {
            if (session.actions().showVPN) session.actions().showVPN();
        },
        palette_, this);
    row_->insertWidget(0, chip_, 0, Qt::AlignVCenter);
}

void Omnibox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = BrowserMetrics::omniboxRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette_.omniboxBackground.color());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (!model_.state().isEditing) return;
    // The focus ring, inside the edge.
    painter.setPen(QPen(QivColors::Border::focus.color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

}  // namespace qiv
