#include "BrowserFeature/Views/Window/BrowserFindBar.h"

#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <cmath>

namespace qiv {
namespace {

constexpr int sidePadding = 14;
constexpr int browserFindBarSpacing = 10;
constexpr int magnifierSize = 12;
constexpr int fieldWidth = 240;
constexpr int fieldPadding = 10;
constexpr int fieldHeight = 28;
constexpr double fieldFontSize = 13;

// The round icon button of the bar, as the toolbar draws its own: the symbol
// in the palette's icon colour (its disabled colour when off) and the hover
// fill behind it.
class FindBarIconButton : public QAbstractButton {
public:
    FindBarIconButton(const QString& symbol, const QString& tooltip, const BrowserPalette& palette, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol), palette_(palette) {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        return {int(BrowserMetrics::toolbarButtonSize), int(BrowserMetrics::toolbarButtonSize)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isEnabled() && underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette_.buttonHoverBackground.color());
            painter.drawEllipse(QRectF(rect()));
        }
        const double side = BrowserMetrics::toolbarIconSize;
        painter.drawPixmap(QPointF((width() - side) / 2, (height() - side) / 2),
                           QivSymbol::pixmap(symbol_, isEnabled() ? palette_.icon : palette_.iconDisabled,
                                             QSize(int(side), int(side)), devicePixelRatioF()));
    }

private:
    QString symbol_;
    const BrowserPalette& palette_;
};

// "完成": the plain accent text button.
class DoneButton : public QAbstractButton {
public:
    DoneButton(const BrowserPalette& palette, QWidget* parent) : QAbstractButton(parent), palette_(palette) {
        setText(BrowserStrings::findDone());
        setFocusPolicy(Qt::NoFocus);
        setFont(QivTypography::labelMedium.font());
    }
    QSize sizeHint() const override {
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 4, fieldHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, palette_.accent);
        painter.drawText(QRectF(rect()), int(Qt::AlignCenter), text());
    }

private:
    const BrowserPalette& palette_;
};

// The capsule behind the find field.
class FieldCapsule : public QWidget {
public:
    FieldCapsule(const BrowserPalette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {
        setFixedSize(fieldWidth + 2 * fieldPadding, fieldHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette_.omniboxBackground.color());
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    const BrowserPalette& palette_;
};

}  // namespace

BrowserFindBar::BrowserFindBar(BrowserDocumentCommands& document, const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), document_(document), palette_(palette) {
    setObjectName(QStringLiteral("browserFindBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(BrowserMetrics::findBarHeight));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(browserFindBarSpacing);

    auto* magnifier = new QLabel(this);
    magnifier->setPixmap(QivSymbol::pixmap(QStringLiteral("magnifyingglass"), palette_.iconTertiary,
                                           QSize(magnifierSize, magnifierSize), devicePixelRatioF()));
    row->addWidget(magnifier, 0, Qt::AlignVCenter);

    auto* capsule = new FieldCapsule(palette_, this);
    // Made with no serial seen: the bar usually appears with the very request
    // that opened it, which must still put the caret in the field.
    field_ = new BrowserTextField(BrowserStrings::findName(), 0, capsule);
    field_->setPlaceholder(BrowserStrings::findName());
    field_->setLook({fieldFontSize, QivFontWeight::Regular, palette_.textPrimary, palette_.textTertiary});
    field_->setGeometry(fieldPadding, 0, fieldWidth, fieldHeight);
    BrowserTextFieldActions actions;
    actions.onChange = [this](const QString& text) { document_.updateFindQuery(text); };
    actions.onSubmit = [this](BrowserTextFieldActions::SubmitKeys keys) {
        if (keys.shift)
            document_.findPrevious();
        else
            document_.findNext();
    };
    actions.onEscape = [this] {
        closeBar();
        return true;
    };
    field_->setActions(std::move(actions));
    row->addWidget(capsule, 0, Qt::AlignVCenter);

    notFound_ = new QLabel(BrowserStrings::findNotFound(), this);
    notFound_->setObjectName(QStringLiteral("notFound"));
    qivTextStyle(*notFound_, QivTypography::caption);
    qivForeground(*notFound_, QivColors::Text::danger);
    row->addWidget(notFound_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    previous_ = new FindBarIconButton(QStringLiteral("chevron.up"), BrowserStrings::findPrevious(), palette_, this);
    connect(previous_, &QAbstractButton::clicked, this, [this] { document_.findPrevious(); });
    row->addWidget(previous_, 0, Qt::AlignVCenter);
    next_ = new FindBarIconButton(QStringLiteral("chevron.down"), BrowserStrings::findNext(), palette_, this);
    connect(next_, &QAbstractButton::clicked, this, [this] { document_.findNext(); });
    row->addWidget(next_, 0, Qt::AlignVCenter);
    done_ = new DoneButton(palette_, this);
    connect(done_, &QAbstractButton::clicked, this, [this] { closeBar(); });
    row->addWidget(done_, 0, Qt::AlignVCenter);

    connect(&document_, &BrowserDocumentCommands::changed, this, [this] { refresh(); });
    refresh();
}

QSize BrowserFindBar::sizeHint() const {
    return {800, int(BrowserMetrics::findBarHeight)};
}

void BrowserFindBar::refresh() {
    const auto& find = document_.find();
    field_->showText(find.query);
    notFound_->setVisible(find.result == BrowserFindResult::NotFound);
    previous_->setEnabled(!find.query.isEmpty());
    next_->setEnabled(!find.query.isEmpty());
    field_->setFocusSerial(document_.findFocusSerial());
}

void BrowserFindBar::closeBar() {
    document_.closeFind();
    // The page takes the keyboard back: the content area gives it focus.
    document_.focusPage();
}

void BrowserFindBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette_.toolbarBackground.color());
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette_.divider.color());
}

}  // namespace qiv
