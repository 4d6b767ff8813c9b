#include "SettingsFeature/Views/Hotkeys/ShortcutSettingsView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DesignKit/Views/QivToast.h"
#include "SettingsFeature/Hotkeys/GlobalHotkeyRegistrar.h"
#include "SettingsFeature/Hotkeys/HotkeyKeys.h"
#include "SettingsFeature/Hotkeys/ShortcutSettingsModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Kit/HotkeyKeyCap.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsToggle.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace qiv {

namespace {

constexpr int shortcutPageSideInset = 20;
constexpr int shortcutPageTopInset = 18;
constexpr int shortcutPageBottomInset = 16;
constexpr int shortcutPageHeaderHeight = 51;
constexpr int shortcutPageHeaderSpacing = 16;
constexpr int shortcutPageTitleSpacing = 2;
constexpr int shortcutPageMinimumGap = 12;
constexpr int shortcutPageNoteTop = 12;
constexpr int shortcutPageFooterHeight = 34;
constexpr int shortcutPageFooterSpacing = 12;
constexpr int shortcutPageRowSpacing = 12;
constexpr int shortcutPageWarningSpacing = 6;
constexpr int shortcutPageWarningIcon = 12;
constexpr double shortcutPageButtonRadius = 10;
constexpr double shortcutPageRecordingRadius = 12;
constexpr double shortcutPageRecordingLine = 1.5;
constexpr int shortcutPagePlaceholderInset = 13;

QString shortcutPageRecordingText() {
    return SettingsStrings::hotkeyRecording(HotkeyKeys::label(QStringLiteral("escape")),
                                            HotkeyKeys::label(QStringLiteral("delete")));
}

void shortcutPageRecolour(QLabel& label, QivColorToken colour) {
    qivForeground(label, colour);
}

}  // namespace

ShortcutSettingsRow::ShortcutSettingsRow(GlobalHotkeyAction action, QWidget* parent)
    : QAbstractButton(parent), action_(action) {
    setObjectName(QStringLiteral("hotkeyRow.") + QString::fromLatin1(toWire(action)));
    setFixedHeight(int(SettingsMetrics::keyRowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    content_ = new QHBoxLayout(this);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(shortcutPageRowSpacing);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addStretch(1);
    title_ = makeSettingsLabel(title(action), QivTypography::bodyMedium, QivColors::Text::primary, this);
    second_ = makeSettingsLabel(QString(), QivTypography::micro, QivColors::Text::warning, this);
    second_->setObjectName(QStringLiteral("hotkeySecondLine"));
    second_->hide();
    texts->addWidget(title_);
    texts->addWidget(second_);
    texts->addStretch(1);
    content_->addLayout(texts, 1);
    content_->addSpacerItem(new QSpacerItem(shortcutPageMinimumGap, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    capsRow_ = new QHBoxLayout;
    capsRow_->setContentsMargins(0, 0, 0, 0);
    capsRow_->setSpacing(int(SettingsMetrics::keyCapSpacing));
    content_->addLayout(capsRow_);
    placeholder_ = makeSettingsLabel(SettingsStrings::hotkeyUnset(), QivTypography::caption,
                                     QivColors::Text::tertiary, this);
    placeholder_->setObjectName(QStringLiteral("hotkeyPlaceholder"));
    placeholder_->setContentsMargins(shortcutPagePlaceholderInset, 0, shortcutPagePlaceholderInset, 0);
    placeholder_->setFixedHeight(int(SettingsMetrics::keyCapHeight));
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: %3px; }")
                                    .arg(QivColors::Background::page.color().name(QColor::HexArgb),
                                         QivColors::Border::strong.color().name(QColor::HexArgb))
                                    .arg(int(SettingsMetrics::keyCapRadius)));
    placeholder_->hide();
    for (QWidget* child : {static_cast<QWidget*>(title_), static_cast<QWidget*>(second_),
                           static_cast<QWidget*>(placeholder_)}) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // A value no look has, so the first show() builds the row.
    look_.caps.push_back({QStringLiteral("\x01"), false, false});
    show(Look{});
}

void ShortcutSettingsRow::show(const Look& look) {
    if (look == look_) return;
    const bool capsChanged = look.caps != look_.caps;
    look_ = look;
    const int inset = look_.recording ? int(recordingInset) : 0;
    content_->setContentsMargins(inset, 0, inset, 0);
    shortcutPageRecolour(*title_, look_.recording ? QivColors::Text::brand : QivColors::Text::primary);
    second_->setVisible(look_.secondLine.has_value());
    if (look_.secondLine) {
        second_->setText(*look_.secondLine);
        shortcutPageRecolour(*second_, look_.secondColour);
    }
    if (capsChanged) {
        while (QLayoutItem* item = capsRow_->takeAt(0)) {
            if (QWidget* widget = item->widget(); widget && widget != placeholder_) {
                // Out of the layout it would linger where it was until deleted.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        if (look_.caps.empty()) {
            capsRow_->addWidget(placeholder_);
            placeholder_->show();
        } else {
            placeholder_->hide();
            for (const auto& cap : look_.caps) {
                auto* keyCap = new HotkeyKeyCap(cap.text, cap.recording, cap.muted, this);
                keyCap->setAttribute(Qt::WA_TransparentForMouseEvents);
                capsRow_->addWidget(keyCap);
            }
        }
    }
    update();
}

QString ShortcutSettingsRow::secondLine() const {
    return look_.secondLine.value_or(QString());
}

std::vector<HotkeyKeyCap*> ShortcutSettingsRow::caps() const {
    std::vector<HotkeyKeyCap*> result;
    for (int index = 0; index < capsRow_->count(); ++index) {
        if (auto* cap = qobject_cast<HotkeyKeyCap*>(capsRow_->itemAt(index)->widget())) result.push_back(cap);
    }
    return result;
}

QStringList ShortcutSettingsRow::capTexts() const {
    QStringList texts;
    for (const HotkeyKeyCap* cap : caps()) texts.append(cap->text());
    return texts;
}

bool ShortcutSettingsRow::showsPlaceholder() const {
    return look_.caps.empty();
}

void ShortcutSettingsRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look_.recording) {
        const double half = shortcutPageRecordingLine / 2;
        const QRectF inner = QRectF(rect()).adjusted(half, half, -half, -half);
        QPainterPath shape;
        shape.addRoundedRect(inner, shortcutPageRecordingRadius - half, shortcutPageRecordingRadius - half);
        painter.fillPath(shape, QivColors::Background::brandTint.color());
        painter.setPen(QPen(QivColors::Brand::focus.color(), shortcutPageRecordingLine));
        painter.drawPath(shape);
    }
    if (look_.divider) painter.fillRect(QRectF(0, 0, width(), 1), QivColors::Border::divider.color());
}

ShortcutSettingsView::ShortcutSettingsView(ShortcutSettingsModel& model, Sleeper& sleeper,
                                           const GlobalHotkeyRegistrar* keymap, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("shortcutSettings"));
    // Off X the native codes mean nothing to it; Qt's key names the press then.
    if (keymap && !keymap->unavailableText()) {
        monitor_.setKeysymLookup([keymap](std::uint32_t code) { return keymap->unshiftedKeysym(code); });
    }
    QivCardSurface::attach(*this, cardRadius);
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(shortcutPageSideInset, shortcutPageTopInset, shortcutPageSideInset,
                             shortcutPageBottomInset);
    card->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(shortcutPageHeaderHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(shortcutPageHeaderSpacing);
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(shortcutPageTitleSpacing);
    titles->addWidget(
        makeSettingsLabel(SettingsStrings::hotkeysTitle(), QivTypography::cardTitle, QivColors::Text::primary, header));
    QLabel* subtitle =
        makeSettingsLabel(SettingsStrings::hotkeysSubtitle(), QivTypography::caption, QivColors::Text::tertiary, header);
    // The page follows the tray with it (closing quits without one).
    subtitle->setObjectName(QStringLiteral("hotkeysSubtitle"));
    titles->addWidget(subtitle);
    headerRow->addLayout(titles);
    // The row's spacing (16) already exceeds the 12 the gap needs at least.
    headerRow->addStretch(1);
    QPointer<ShortcutSettingsModel> guarded(&model_);
    toggle_ = new SettingsToggle(
        SettingsStrings::hotkeysTitle(),
        [guarded](bool on) {
            if (guarded) guarded->setEnabled(on);
        },
        header);
    toggle_->setObjectName(QStringLiteral("hotkeysToggle"));
    headerRow->addWidget(toggle_, 0, Qt::AlignVCenter);
    card->addWidget(header, 0, Qt::AlignTop);

    rows_ = new QVBoxLayout;
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    card->addLayout(rows_);

    note_ = makeSettingsLabel(SettingsStrings::hotkeysOffNote(), QivTypography::caption, QivColors::Text::tertiary,
                              this, true);
    note_->setObjectName(QStringLiteral("hotkeysOffNote"));
    note_->setContentsMargins(0, shortcutPageNoteTop, 0, 0);
    card->addWidget(note_);
    card->addStretch(1);
    card->addSpacing(shortcutPageMinimumGap);

    auto* footer = new QWidget(this);
    footer->setFixedHeight(shortcutPageFooterHeight);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(shortcutPageFooterSpacing);
    warning_ = new QWidget(footer);
    warning_->setObjectName(QStringLiteral("hotkeysWarning"));
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(shortcutPageWarningSpacing);
    auto* icon = new QLabel(warning_);
    icon->setPixmap(QivSymbol::pixmap(u"exclamationmark.triangle.fill", QivColors::Text::warning,
                                      QSize(shortcutPageWarningIcon, shortcutPageWarningIcon), devicePixelRatioF()));
    warningRow->addWidget(icon, 0, Qt::AlignVCenter);
    warningText_ = makeSettingsLabel(QString(), QivTypography::caption, QivColors::Text::warning, warning_, true);
    warningText_->setMaximumHeight(2 * QFontMetrics(warningText_->font()).lineSpacing() + 2);
    warningRow->addWidget(warningText_, 1, Qt::AlignVCenter);
    footerRow->addWidget(warning_, 1);
    footerRow->addStretch(0);
    footerRow->addSpacing(shortcutPageMinimumGap);
    reset_ = new SettingsButton(
        SettingsStrings::hotkeysReset(),
        SettingsButtonStyle::secondary(shortcutPageFooterHeight, shortcutPageButtonRadius, QivTypography::labelMedium,
                                       false),
        footer);
    reset_->setObjectName(QStringLiteral("hotkeysReset"));
    connect(reset_, &QAbstractButton::clicked, this, [guarded] {
        if (guarded) guarded->resetToDefaults();
    });
    footerRow->addWidget(reset_, 0, Qt::AlignVCenter);
    card->addWidget(footer);

    toast_ = QivToastOverlay::consuming(*this, sleeper, QivToastStyle::settings(), [guarded] {
        if (guarded && guarded->toast()) guarded->consumeToast();
    });
    connect(&model_, &ShortcutSettingsModel::changed, this, &ShortcutSettingsView::follow);
    follow();
}

ShortcutSettingsView::~ShortcutSettingsView() {
    disconnect(&model_, nullptr, this, nullptr);
    monitor_.stop();
    // The toast going consumes the model's text.
    delete std::exchange(toast_, nullptr);
    model_.cancelRecording();
}

ShortcutSettingsRow* ShortcutSettingsView::row(GlobalHotkeyAction action) const {
    const auto found = rowOf_.find(action);
    return found == rowOf_.end() ? nullptr : found->second;
}

QLabel* ShortcutSettingsView::offNote() const {
    return note_->isVisibleTo(const_cast<ShortcutSettingsView*>(this)) ? note_ : nullptr;
}

std::optional<QString> ShortcutSettingsView::warningText() const {
    if (!warning_->isVisibleTo(const_cast<ShortcutSettingsView*>(this))) return std::nullopt;
    return warningText_->text();
}

void ShortcutSettingsView::rebuildRows() {
    for (auto& [action, row] : rowOf_) {
        rows_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rowOf_.clear();
    shownActions_ = model_.actions();
    for (const GlobalHotkeyAction action : shownActions_) {
        auto* row = new ShortcutSettingsRow(action, this);
        QPointer<ShortcutSettingsModel> guarded(&model_);
        connect(row, &QAbstractButton::clicked, this, [guarded, action] {
            if (!guarded) return;
            if (guarded->recording() == action) {
                guarded->cancelRecording();
            } else {
                guarded->startRecording(action);
            }
        });
        auto* dim = new QGraphicsOpacityEffect(row);
        row->setGraphicsEffect(dim);
        rows_->addWidget(row);
        rowOf_.emplace(action, row);
    }
}

void ShortcutSettingsView::follow() {
    if (model_.actions() != shownActions_) rebuildRows();
    const bool enabled = model_.enabled();
    const std::optional<GlobalHotkeyAction> recording = model_.recording();
    std::optional<std::size_t> recordingIndex;
    if (recording) {
        const auto found = std::find(shownActions_.begin(), shownActions_.end(), *recording);
        if (found != shownActions_.end()) recordingIndex = std::size_t(found - shownActions_.begin());
    }
    const std::map<GlobalHotkeyAction, QString> invalid = model_.invalidReasons();
    for (std::size_t position = 0; position < shownActions_.size(); ++position) {
        const GlobalHotkeyAction action = shownActions_[position];
        ShortcutSettingsRow& row = *rowOf_.at(action);
        const bool isRecording = recording == action;
        ShortcutSettingsRow::Look look;
        look.recording = isRecording;
        look.divider = !(recordingIndex && (position == *recordingIndex || position == *recordingIndex + 1));
        const std::optional<HotkeyCombo> combo = model_.combo(action);
        if (isRecording) {
            if (const auto& error = model_.recordingError()) {
                look.secondLine = *error;
                look.secondColour = QivColors::Text::danger;
            } else {
                look.secondLine = shortcutPageRecordingText();
                look.secondColour = QivColors::Brand::focus;
            }
            for (const QString& cap : linuxNames(model_.heldModifiers())) look.caps.push_back({cap, true, false});
            look.caps.push_back({QStringLiteral("…"), true, true});
        } else {
            if (const auto reason = invalid.find(action); reason != invalid.end()) {
                look.secondLine = SettingsStrings::hotkeyInvalid(reason->second);
                look.secondColour = QivColors::Text::warning;
            } else if (model_.failed().contains(action)) {
                look.secondLine = model_.failureText();
                look.secondColour = QivColors::Text::warning;
            }
            if (combo) {
                for (const QString& cap : combo->keyCaps()) look.caps.push_back({cap, false, false});
            }
        }
        row.show(look);
        row.setEnabled(enabled);
        static_cast<QGraphicsOpacityEffect*>(row.graphicsEffect())->setOpacity(enabled ? 1.0 : dimmedOpacity);
        QString accessible = title(action) + QStringLiteral("，");
        if (isRecording) {
            accessible += shortcutPageRecordingText();
        } else {
            accessible += combo ? combo->display() : SettingsStrings::hotkeyUnset();
        }
        row.setAccessibleName(accessible);
    }
    toggle_->show(enabled, true);
    note_->setVisible(!enabled);
    const std::optional<QString> warning = model_.warning();
    warning_->setVisible(warning.has_value());
    if (warning) warningText_->setText(*warning);
    reset_->setEnabled(!model_.overrides().empty());
    toast_->setText(model_.toast());
    followRecording();
}

void ShortcutSettingsView::followRecording() {
    const std::optional<GlobalHotkeyAction> recording = model_.recording();
    if (recording == monitored_) return;
    monitored_ = recording;
    if (!recording) {
        monitor_.stop();
        return;
    }
    QPointer<ShortcutSettingsModel> guarded(&model_);
    monitor_.start(
        [guarded](const HotkeyKeyPress& press) { return guarded ? guarded->handle(press) : false; },
        [guarded](const std::set<ShellModifier>& held) {
            if (guarded && guarded->recording()) guarded->updateHeldModifiers(held);
        },
        [guarded] {
            if (guarded) guarded->applicationResignedActive();
        });
}

}  // namespace qiv
