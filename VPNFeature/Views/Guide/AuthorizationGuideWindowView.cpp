#include "VPNFeature/Views/Guide/AuthorizationGuideWindowView.h"
#include "VPNFeature/Presentation/VPNHomePresentation.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/PendingDesignValues.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DomainKit/VPN/TunnelProgramSettingsGuide.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideMetrics.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideTexts.h"
#include "VPNFeature/Views/Kit/TagView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShortcut>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedLayout>

namespace qiv {

namespace {

using Texts = AuthorizationGuideTexts;
using Metrics = AuthorizationGuideMetrics;

constexpr int minimumGap = 12;

// The answers the user asked for, in the picture's place: centred there as
// the picture is, and scrolling only when they say more than it holds.
class GuideTextsScroll final : public QScrollArea {
public:
    GuideTextsScroll(QWidget* texts, QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        auto* centred = new QWidget;
        auto* column = new QVBoxLayout(centred);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        column->addWidget(texts);
        column->addStretch(1);
        setWidget(centred);
        // On the page's own colour (taking the widget turned its filling on).
        centred->setAutoFillBackground(false);
        texts->setAutoFillBackground(false);
    }
};

// Words the line breaking must keep whole: the tunnel program's name breaks
// at its hyphen otherwise.
QString keptWhole(QString text) {
    return text.replace(QStringLiteral("qiv-tunnel"), QStringLiteral("qiv-\u2060tunnel"));
}

QString shownText(const QLabel* label) {
    return label->text().remove(QChar(0x2060));
}

QString authorizationGuideWindowViewText(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QLabel* label(const QString& content, const QivTextStyle& style, QivColorToken colour, QWidget* parent = nullptr,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, bool wraps = false) {
    return makeVPNLabel(keptWhole(content), style, colour, parent, alignment, wraps);
}

QLabel* symbol(QStringView name, QivColorToken tint, int size, QWidget* parent = nullptr) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(QivSymbol::pixmap(name, tint, QSize(size, size), parent ? parent->devicePixelRatioF() : 1));
    icon->setFixedSize(size, size);
    return icon;
}

// One numbered step: a 26-pixel badge, the title and up to two lines of
// detail; the current step lies on a card.
class GuideStepRow final : public QWidget {
public:
    GuideStepRow(const AuthorizationGuideStep& step, QWidget* parent) : QWidget(parent), step_(step) {
        using State = AuthorizationGuideStep::State;
        setMinimumHeight(Metrics::stepHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(12);
        row->addSpacing(26);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QivColorToken titleColour = step.state == State::Pending   ? QivColors::Text::tertiary
                                          : step.state == State::Current ? QivColors::Text::brand
                                          : step.state == State::Done    ? QivColors::Text::secondary
                                                                         : QivColors::Text::primary;
        texts->addWidget(label(step.title,
                               step.state == State::Pending ? QivTypography::body : QivTypography::bodyMedium,
                               titleColour, this));
        auto* detail = label(step.detail, QivTypography::micro,
                             step.state == State::Failed ? QivColors::Text::danger : QivColors::Text::tertiary, this,
                             Qt::AlignLeft | Qt::AlignTop, true);
        // At most two lines.
        detail->setMaximumHeight(detail->fontMetrics().lineSpacing() * 2);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        setAccessibleName(step.title + QLatin1Char(' ') + step.detail);
    }

    const AuthorizationGuideStep& step() const { return step_; }

protected:
    void paintEvent(QPaintEvent*) override {
        using State = AuthorizationGuideStep::State;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (step_.state == State::Current) {
            QivCardSurface{12, QivColors::Background::card}.paint(painter, QRectF(rect()));
        }
        const QRectF badge(12, (height() - 26) / 2.0, 26, 26);
        switch (step_.state) {
            case State::Pending:
                painter.setBrush(QivColors::Background::card.color());
                painter.setPen(QPen(QivColors::Border::strong.color(), 1));
                painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
                break;
            case State::Current:
                painter.setPen(Qt::NoPen);
                painter.setBrush(QivGradients::primary().linearGradient());
                painter.drawEllipse(badge);
                break;
            case State::Done:
                painter.setPen(Qt::NoPen);
                painter.setBrush(QivColors::Status::success.color());
                painter.drawEllipse(badge);
                break;
            case State::Failed:
                painter.setPen(Qt::NoPen);
                painter.setBrush(QivColors::Status::danger.color());
                painter.drawEllipse(badge);
                break;
        }
        if (step_.state == State::Done || step_.state == State::Failed) {
            const QString name =
                step_.state == State::Done ? QStringLiteral("checkmark") : QStringLiteral("exclamationmark");
            const QPixmap mark =
                QivSymbol::pixmap(name, QivColors::Icon::onPrimary, QSize(11, 11), devicePixelRatioF());
            painter.drawPixmap(QPointF(badge.center().x() - 5.5, badge.center().y() - 5.5), mark);
            return;
        }
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, step_.state == State::Current ? QivColors::Text::onPrimary : QivColors::Text::tertiary);
        painter.drawText(badge, Qt::AlignCenter, QString::number(step_.index));
    }

private:
    AuthorizationGuideStep step_;
};

// The picture's frame: 270 × 235 on a subtle rounded card with the tag
// "示意图"; it takes no clicks and reads as one element.
class IllustrationCard final : public QWidget {
public:
    explicit IllustrationCard(QWidget* parent) : QWidget(parent) {
        setFixedSize(Metrics::illustrationSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(authorizationGuideWindowViewText(Texts::illustrationTag));
        auto* tag = new TagView(authorizationGuideWindowViewText(Texts::illustrationTag), QivColors::Text::tertiary,
                                QivColors::Background::muted, this);
        tag->resize(tag->sizeHint());
        tag->move(width() - 8 - tag->width(), 8);
        content_ = new QVBoxLayout(this);
        content_->setContentsMargins(18, 18, 18, 18);
    }

    QVBoxLayout* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QivCardSurface{14, QivColors::Background::subtle}.paint(painter, card);
        QPainterPath border;
        border.addRoundedRect(card, 14, 14);
        painter.setPen(QPen(QivColors::Border::strong.color(), 1));
        painter.drawPath(border);
    }

private:
    QVBoxLayout* content_;
};

// A small indeterminate progress ring.
class BusyIndicator final : public QWidget {
public:
    explicit BusyIndicator(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
        setFixedSize(16, 16);
        timer_->setInterval(50);
        connect(timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { timer_->start(); }
    void hideEvent(QHideEvent*) override { timer_->stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(QivColors::Border::default_.color(), 2));
        painter.drawEllipse(ring);
        painter.setPen(QPen(QivColors::Text::secondary.color(), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, -angle_ * 16, 90 * 16);
    }

private:
    QTimer* timer_;
    int angle_ = 0;
};

// A rounded row on the card colour, as a field or a bar of the pictures.
class PictureBar final : public QWidget {
public:
    PictureBar(QivColorToken fill, int radius, int height, QWidget* parent)
        : QWidget(parent), fill_(fill), radius_(radius) {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(bar, fill_.color());
    }

private:
    QivColorToken fill_;
    int radius_;
};

// The picture of each page: the application going to the installed
// applications; the administrator's password dialog that installs the tunnel
// program; the VPN configuration the tunnel program keeps.
void fillIllustration(QVBoxLayout* content, AuthorizationGuidePage::Kind kind, QWidget* card) {
    content->addStretch(1);
    switch (kind) {
        case AuthorizationGuidePage::Kind::MoveToApplications: {
            auto* row = new QHBoxLayout;
            row->setSpacing(18);
            row->addStretch(1);
            row->addWidget(new QivBrandLogo(52, card), 0, Qt::AlignVCenter);
            row->addWidget(symbol(u"arrow.right", QivColors::Icon::tertiary, 18, card), 0, Qt::AlignVCenter);
            auto* folder = new QVBoxLayout;
            folder->setSpacing(6);
            folder->addWidget(symbol(u"folder.fill", QivColors::Icon::focusBlue, 40, card), 0, Qt::AlignHCenter);
            folder->addWidget(label(authorizationGuideWindowViewText(Texts::installedApplications),
                                    QivTypography::labelMedium, QivColors::Text::primary, card, Qt::AlignCenter));
            row->addLayout(folder);
            row->addStretch(1);
            content->addLayout(row);
            break;
        }
        case AuthorizationGuidePage::Kind::TunnelProgram: {
            content->setSpacing(12);
            content->addWidget(symbol(u"lock.fill", QivColors::Icon::secondary, 34, card), 0, Qt::AlignHCenter);
            content->addWidget(label(QString::fromUtf8(TunnelProgramSettingsGuide::current().data(),
                                                       qsizetype(TunnelProgramSettingsGuide::current().size())),
                                     QivTypography::labelMedium, QivColors::Text::primary, card, Qt::AlignCenter,
                                     true));
            auto* field = new PictureBar(QivColors::Background::card, 9, 38, card);
            auto* row = new QHBoxLayout(field);
            row->setContentsMargins(12, 0, 12, 0);
            row->setSpacing(10);
            row->addWidget(new QivBrandLogo(22, field));
            row->addWidget(label(authorizationGuideWindowViewText(Texts::passwordLabel), QivTypography::caption,
                                 QivColors::Text::tertiary, field));
            row->addSpacing(8);
            row->addStretch(1);
            row->addWidget(label(authorizationGuideWindowViewText(Texts::passwordDots), QivTypography::caption,
                                 QivColors::Text::primary, field));
            content->addWidget(field);
            break;
        }
        case AuthorizationGuidePage::Kind::VpnConfiguration: {
            content->setSpacing(8);
            content->addWidget(new QivBrandLogo(52, card), 0, Qt::AlignHCenter);
            content->addWidget(label(authorizationGuideWindowViewText(Texts::configurationTitle),
                                     QivTypography::labelMedium, QivColors::Text::primary, card, Qt::AlignCenter));
            content->addWidget(label(authorizationGuideWindowViewText(Texts::configurationBody), QivTypography::micro,
                                     QivColors::Text::secondary, card, Qt::AlignCenter, true));
            auto* bar = new PictureBar(QivColors::Background::muted, 7, 30, card);
            auto* inside = new QHBoxLayout(bar);
            inside->setContentsMargins(0, 0, 0, 0);
            inside->addWidget(label(authorizationGuideWindowViewText(Texts::configurationSaved),
                                    QivTypography::labelMedium, QivColors::Text::primary, bar, Qt::AlignCenter));
            content->addWidget(bar);
            break;
        }
    }
    content->addStretch(1);
}

}  // namespace

AuthorizationGuideWindowView::AuthorizationGuideWindowView(VPNConnectionModel& model, RevealApp revealApp,
                                                           QWidget* parent)
    : QWidget(parent), model_(model), revealApp_(std::move(revealApp)) {
    setFixedSize(Metrics::windowSize);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The steps column (its background and the separator are painted).
    auto* steps = new QWidget(this);
    steps->setFixedWidth(Metrics::stepsWidth - 1);
    stepsLayout_ = new QVBoxLayout(steps);
    stepsLayout_->setContentsMargins(24, 0, 24, 0);
    stepsLayout_->setSpacing(10);
    auto* header = new QWidget(steps);
    header->setFixedHeight(62);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(2, 0, 0, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(new QivBrandLogo(36, header));
    headerRow->addWidget(label(authorizationGuideWindowViewText(Texts::welcome), QivTypography::cardTitle,
                               QivColors::Text::primary, header));
    headerRow->addStretch(1);
    stepsLayout_->addSpacing(52);
    stepsLayout_->addWidget(header);
    stepsLayout_->addSpacing(0);  // 10 below the header with the spacing
    stepsLayout_->addStretch(1);
    root->addWidget(steps);
    root->addSpacing(1);

    // The page column.
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Metrics::contentInset, 48, Metrics::contentInset, 24);
    column->setSpacing(12);
    title_ = label({}, QivTypography::headline, QivColors::Text::primary, content, Qt::AlignCenter, true);
    title_->setObjectName(QStringLiteral("vpn.guide.title"));
    subtitle_ = label({}, QivTypography::caption, QivColors::Text::secondary, content, Qt::AlignCenter, true);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    column->addItem(new QSpacerItem(0, minimumGap, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // The picture's place: the picture, or the answers the user asked for
    // (the note of a reveal nobody answered, the explanation of "why"). They
    // take its place rather than room of their own, so that nothing on the
    // page moves when they come or go.
    auto* picturePlace = new QWidget(content);
    picturePlace->setFixedHeight(Metrics::illustrationSize.height());
    picturePlace_ = new QStackedLayout(picturePlace);
    illustrationSlot_ = new QWidget(picturePlace);
    auto* slotLayout = new QHBoxLayout(illustrationSlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    picturePlace_->addWidget(illustrationSlot_);
    auto* texts = new QWidget;
    auto* textsColumn = new QVBoxLayout(texts);
    textsColumn->setContentsMargins(0, 0, 0, 0);
    textsColumn->setSpacing(12);
    revealNote_ = label({}, QivTypography::micro, QivColors::Text::secondary, texts, Qt::AlignCenter, true);
    revealNote_->setObjectName(QStringLiteral("vpn.guide.revealNote"));
    // The path is there to be copied.
    revealNote_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    revealNote_->hide();
    textsColumn->addWidget(revealNote_);
    whyText_ = label(VPNHomePresentation::authorizationWhyText(), QivTypography::micro, QivColors::Text::secondary,
                     texts, Qt::AlignCenter, true);
    whyText_->hide();
    textsColumn->addWidget(whyText_);
    texts_ = new GuideTextsScroll(texts, picturePlace);
    texts_->setObjectName(QStringLiteral("vpn.guide.texts"));
    picturePlace_->addWidget(texts_);
    column->addWidget(picturePlace);
    hint_ = label({}, QivTypography::micro, QivColors::Text::tertiary, content, Qt::AlignCenter, true);
    hint_->setObjectName(QStringLiteral("vpn.guide.hint"));
    // Standing in for it, the note keeps its line.
    QSizePolicy hintPolicy = hint_->sizePolicy();
    hintPolicy.setRetainSizeWhenHidden(true);
    hint_->setSizePolicy(hintPolicy);
    column->addWidget(hint_);
    column->addItem(new QSpacerItem(0, minimumGap, QSizePolicy::Minimum, QSizePolicy::Expanding));
    actions_ = new QWidget(content);
    auto* actionsLayout = new QVBoxLayout(actions_);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(8);
    column->addWidget(actions_, 0, Qt::AlignHCenter);
    why_ = new QivButton(authorizationGuideWindowViewText(Texts::why), QivButtonStyle::link(QivColors::Brand::focus),
                         content);
    connect(why_, &QAbstractButton::clicked, this, [this] { setShowsWhy(!showsWhy_); });
    column->addWidget(why_, 0, Qt::AlignHCenter);
    root->addWidget(content, 1);

    // Return and Escape stand for the page's two buttons.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (primary_ && primary_->isEnabled()) primary_->click();
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (secondary_ && secondary_->isEnabled()) secondary_->click();
    });

    follow();
    connect(&model_, &VPNConnectionModel::changed, this, &AuthorizationGuideWindowView::follow);
}

QString AuthorizationGuideWindowView::titleText() const {
    return shownText(title_);
}

QString AuthorizationGuideWindowView::subtitleText() const {
    return shownText(subtitle_);
}

QString AuthorizationGuideWindowView::hintText() const {
    return shownText(hint_);
}

QString AuthorizationGuideWindowView::whyText() const {
    return showsWhy_ ? shownText(whyText_) : QString();
}

std::vector<QWidget*> AuthorizationGuideWindowView::stepRows() const {
    std::vector<QWidget*> rows;
    for (const auto& row : stepRows_)
        if (row) rows.push_back(row);
    return rows;
}

void AuthorizationGuideWindowView::setShowsWhy(bool shows) {
    showsWhy_ = shows;
    whyText_->setVisible(shows);
    fitTexts();
}

void AuthorizationGuideWindowView::setShowsRevealNote(bool shows) {
    revealNote_->setVisible(shows);
    // The note says what the hint does, and where.
    hint_->setVisible(!shows);
    fitTexts();
}

void AuthorizationGuideWindowView::fitTexts() {
    const bool shown = !whyText_->isHidden() || !revealNote_->isHidden();
    picturePlace_->setCurrentWidget(shown ? static_cast<QWidget*>(texts_) : illustrationSlot_);
}

void AuthorizationGuideWindowView::follow() {
    const auto steps = VPNHomePresentation::authorizationGuideSteps(model_.state(), model_.isRunningFromInstallLayout(),
                                                                    model_.trayShown());
    if (steps != steps_) rebuildSteps(steps);
    const AuthorizationGuidePage page =
        VPNHomePresentation::authorizationGuidePage(model_.state(), model_.isRunningFromInstallLayout());
    if (page != page_) rebuildPage(page);
    title_->setText(keptWhole(VPNHomePresentation::authorizationGuideTitle(page)));
    subtitle_->setText(keptWhole(VPNHomePresentation::authorizationGuideMessage(page)));
    hint_->setText(keptWhole(VPNHomePresentation::authorizationGuideHint(page)));
}

void AuthorizationGuideWindowView::rebuildSteps(const std::vector<AuthorizationGuideStep>& steps) {
    steps_ = steps;
    for (auto& row : stepRows_) delete row.data();
    stepRows_.clear();
    // After the header (its top spacing and the header itself).
    int at = 3;
    for (const auto& step : steps) {
        auto* row = new GuideStepRow(step, stepsLayout_->parentWidget());
        stepsLayout_->insertWidget(at++, row);
        stepRows_.emplace_back(row);
    }
}

void AuthorizationGuideWindowView::rebuildPage(AuthorizationGuidePage page) {
    using Kind = AuthorizationGuidePage::Kind;
    page_ = page;

    delete illustration_.data();
    auto* card = new IllustrationCard(illustrationSlot_);
    fillIllustration(card->content(), page.kind(), card);
    illustrationSlot_->layout()->addWidget(card);
    illustration_ = card;

    setShowsRevealNote(false);
    delete primary_.data();
    delete secondary_.data();
    delete waitingRow_.data();
    auto* layout = static_cast<QVBoxLayout*>(actions_->layout());
    if (page.waiting()) {
        auto* row = new QWidget(actions_);
        row->setObjectName(QStringLiteral("vpn.guide.waiting"));
        row->setFixedSize(Metrics::buttonSize);
        auto* inside = new QHBoxLayout(row);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->setSpacing(8);
        inside->addStretch(1);
        inside->addWidget(new BusyIndicator(row));
        inside->addWidget(
            label(authorizationGuideWindowViewText(page.kind() == Kind::TunnelProgram ? Texts::waitingForAdministrator
                                                                                      : Texts::savingConfiguration),
                  QivTypography::caption, QivColors::Text::secondary, row));
        inside->addStretch(1);
        layout->addWidget(row, 0, Qt::AlignHCenter);
        waitingRow_ = row;
    } else {
        const bool reveal = page.kind() == Kind::MoveToApplications;
        auto* primary = new QivButton(authorizationGuideWindowViewText(reveal ? Texts::reveal : Texts::authorize),
                                      QivButtonStyle::primary(Metrics::buttonSize.height()), actions_);
        primary->setObjectName(reveal ? QStringLiteral("vpn.guide.reveal") : QStringLiteral("vpn.guide.authorize"));
        primary->setFixedWidth(Metrics::buttonSize.width());
        if (reveal)
            connect(primary, &QAbstractButton::clicked, this, [this] {
                if (!revealApp_) return;
                QPointer<AuthorizationGuideWindowView> self(this);
                revealApp_([self] {
                    if (!self || !self->page_ || self->page_->kind() != Kind::MoveToApplications) return;
                    self->revealNote_->setText(authorizationGuideWindowViewText(Texts::noFileManager) +
                                               QLatin1Char('\n') + QCoreApplication::applicationFilePath() +
                                               QLatin1Char('\n') +
                                               authorizationGuideWindowViewText(Texts::noFileManagerNext));
                    self->setShowsRevealNote(true);
                });
            });
        else
            connect(primary, &QAbstractButton::clicked, this, [this] { model_.answerPrompt(true); });
        layout->addWidget(primary, 0, Qt::AlignHCenter);
        primary_ = primary;
    }
    auto* secondary = new QivButton(authorizationGuideWindowViewText(page.waiting() ? Texts::cancel : Texts::notNow),
                                    QivButtonStyle::link(QivColors::Text::tertiary), actions_);
    secondary->setObjectName(QStringLiteral("vpn.guide.secondary"));
    if (page.waiting())
        connect(secondary, &QAbstractButton::clicked, this, [this] { model_.cancelAuthorization(); });
    else
        connect(secondary, &QAbstractButton::clicked, this, [this] { model_.answerPrompt(false); });
    layout->addWidget(secondary, 0, Qt::AlignHCenter);
    secondary_ = secondary;
}

void AuthorizationGuideWindowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QivColors::Background::card.color());
    painter.fillRect(QRect(0, 0, Metrics::stepsWidth - 1, height()),
                     PendingDesignValues::collapsedSidebarBackground().token.color());
    painter.fillRect(QRect(Metrics::stepsWidth - 1, 0, 1, height()), QivColors::Border::default_.color());
}

}  // namespace qiv
