#include "AccountFeature/Views/Login/LoginWindowView.h"

#include "AccountFeature/Login/LoginModel.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountCheckbox.h"
#include "AccountFeature/Views/Kit/AccountConfirmDialog.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "AccountFeature/Views/Kit/AccountSymbolButton.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Kit/BlockingProgressOverlay.h"
#include "AccountFeature/Views/Kit/InlineNotice.h"
#include "AccountFeature/Views/Login/LoginBrandPanel.h"
#include "AccountFeature/Views/Login/LoginTab.h"
#include "AccountFeature/Views/Login/LoginWindowLayout.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivFade.h"
#include "DesignKit/Views/QivShrinkingLabel.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtGui/QWindow>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

// The form column's vertical spaces, top to bottom.
constexpr int loginViewTopSpace = 58;
constexpr int loginViewSubtitleGap = 6;
constexpr int loginViewDeletionNoticeGap = 10;
constexpr int loginViewFormGap = 16;
constexpr int loginViewTabGap = 14;
constexpr int loginViewLoginSpacing = 14;
constexpr int loginViewResetSpacing = 12;
constexpr int loginViewMinimumBottomSpace = 12;
constexpr int loginViewBottomSpace = 26;
constexpr int loginViewAgreementSpacing = 6;
constexpr int loginViewEyeSize = 14;
constexpr double loginViewTitleMinimumScale = 0.8;

// The card-coloured column the form stands in.
class LoginFormColumn final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QivColors::Background::card.color());
    }
};

// Holds `child` below a gap of its own, so a hidden child leaves no gap.
QWidget* loginViewGapped(QWidget* child, int gap, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, gap, 0, 0);
    column->setSpacing(0);
    child->setParent(holder);
    column->addWidget(child);
    return holder;
}

void loginViewShowNotice(InlineNotice* view, const std::optional<QString>& text, bool isError) {
    if (text) view->setNotice(*text, isError);
    view->setVisible(text.has_value());
}

void loginViewShowLabel(QLabel* label, const std::optional<QString>& text) {
    if (text && label->text() != *text) label->setText(*text);
    label->setVisible(text.has_value());
}

}  // namespace

LoginWindowView::LoginWindowView(LoginModel& model, AccountSession& session, std::optional<QUrl> termsURL,
                                 std::optional<QUrl> privacyURL, std::function<void(const QUrl&)> openURL,
                                 std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      model_(model),
      session_(session),
      termsURL_(std::move(termsURL)),
      privacyURL_(std::move(privacyURL)),
      openURL_(std::move(openURL)),
      onClose_(std::move(onClose)) {
    startSystemMove = [](QWindow& window) { window.startSystemMove(); };
    build();
    ticker_ = new QTimer(this);
    ticker_->setInterval(tickMilliseconds);
    connect(ticker_, &QTimer::timeout, this, &LoginWindowView::refresh);
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setContext(Qt::WindowShortcut);
    connect(escape_, &QShortcut::activated, this, [this] {
        if (content_.escapeCloses && onClose_) onClose_();
    });
    render();
    connect(&model_, &LoginModel::changed, this, &LoginWindowView::render);
    connect(&session_, &AccountSession::changed, this, &LoginWindowView::render);
}

LoginWindowView::~LoginWindowView() = default;

// ---- building

AccountButton* LoginWindowView::makeLink(const QString& title, const QivTextStyle& style, QWidget* parent) {
    return new AccountButton(title, AccountButtonStyle::link(QivColors::Brand::focus, style), parent);
}

void LoginWindowView::build() {
    setMinimumSize(AccountMetrics::loginWindowSize);
    brand_ = new LoginBrandPanel(this);
    column_ = new LoginFormColumn(this);
    columnContent_ = new QWidget(column_);
    auto* column = new QVBoxLayout(columnContent_);
    column->setContentsMargins(0, loginViewTopSpace, 0, loginViewBottomSpace);
    column->setSpacing(0);

    title_ = new QivShrinkingLabel(QString(), columnContent_, loginViewTitleMinimumScale);
    qivTextStyle(*title_, QivTypography::headline);
    qivForeground(*title_, QivColors::Text::primary);
    column->addWidget(title_);
    column->addSpacing(loginViewSubtitleGap);
    subtitle_ = makeAccountLabel(QString(), QivTypography::caption, QivColors::Text::secondary, columnContent_, true);
    column->addWidget(subtitle_);
    deletionNotice_ = new InlineNotice(QString(), true);
    deletionHolder_ = loginViewGapped(deletionNotice_, loginViewDeletionNoticeGap, columnContent_);
    column->addWidget(deletionHolder_);
    loginForm_ = buildLoginForm();
    resetForm_ = buildResetForm();
    column->addWidget(loginForm_);
    column->addWidget(resetForm_);
    column->addSpacing(loginViewMinimumBottomSpace);
    column->addStretch(1);
    agreement_ = buildAgreementRow();
    column->addWidget(agreement_);
}

QWidget* LoginWindowView::buildLoginForm() {
    auto* form = new QWidget(columnContent_);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, loginViewFormGap, 0, 0);
    column->setSpacing(0);
    tab_ = new LoginTab(AccountStrings::emailTab(), form);
    column->addWidget(tab_);
    column->addSpacing(loginViewTabGap);
    auto* fields = new QVBoxLayout;
    fields->setSpacing(loginViewLoginSpacing);
    column->addLayout(fields);

    email_ = new AccountTextField(AccountStrings::emailPlaceholder(), false, form);
    email_->onEdited = [this](const QString& text) { model_.setEmail(text); };
    email_->onSubmit = [this] { submit(); };
    fields->addWidget(email_);

    password_ = new AccountTextField(AccountStrings::passwordPlaceholder(), true, form);
    password_->onEdited = [this](const QString& text) { model_.setPassword(text); };
    password_->onSubmit = [this] { submit(); };
    eye_ = new AccountSymbolButton(QStringLiteral("eye"), QivColors::Icon::tertiary, loginViewEyeSize);
    connect(eye_, &QAbstractButton::clicked, this,
            [this] { model_.setPasswordVisible(!model_.state().passwordVisible); });
    password_->setTrailing(eye_);
    fields->addWidget(password_);

    warning_ = new InlineNotice(QString(), false, form);
    fields->addWidget(warning_);
    loginNotice_ = new InlineNotice(QString(), true, form);
    fields->addWidget(loginNotice_);

    submit_ = new AccountButton(QString(), AccountButtonStyle::primary(AccountMetrics::buttonHeight), form);
    connect(submit_, &QAbstractButton::clicked, this, &LoginWindowView::submit);
    fields->addWidget(submit_);

    hint_ = makeAccountLabel(QString(), QivTypography::caption, QivColors::Text::secondary, form, true);
    fields->addWidget(hint_);

    auto* links = new QHBoxLayout;
    links->setSpacing(0);
    forgot_ = makeLink(AccountStrings::forgotPassword(), QivTypography::labelMedium, form);
    connect(forgot_, &QAbstractButton::clicked, this, [this] { model_.startReset(); });
    continue_ = makeLink(AccountStrings::continueWithNewAccount(), QivTypography::labelMedium, form);
    connect(continue_, &QAbstractButton::clicked, this, [this] { model_.requestContinueWithNewAccount(); });
    links->addWidget(forgot_);
    links->addStretch(1);
    links->addWidget(continue_);
    fields->addLayout(links);

    footnote_ = makeAccountLabel(QString(), QivTypography::caption, QivColors::Text::tertiary, form, true);
    fields->addWidget(footnote_);
    return form;
}

QWidget* LoginWindowView::buildResetForm() {
    auto* form = new QWidget(columnContent_);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, loginViewFormGap, 0, 0);
    column->setSpacing(loginViewResetSpacing);

    resetEmail_ = new AccountTextField(AccountStrings::emailPlaceholder(), false, form);
    resetEmail_->onEdited = [this](const QString& text) { model_.setEmail(text); };
    sendCode_ = makeLink(QString(), QivTypography::bodyMedium, nullptr);
    connect(sendCode_, &QAbstractButton::clicked, this, &LoginWindowView::sendResetCode);
    resetEmail_->setTrailing(sendCode_);
    column->addWidget(resetEmail_);

    code_ = new AccountTextField(AccountStrings::resetCodePlaceholder(), false, form);
    code_->onEdited = [this](const QString& text) { model_.setCode(text); };
    column->addWidget(code_);

    newPassword_ = new AccountTextField(AccountStrings::resetNewPlaceholder(), true, form);
    newPassword_->onEdited = [this](const QString& text) { model_.setNewPassword(text); };
    column->addWidget(newPassword_);

    confirmPassword_ = new AccountTextField(AccountStrings::resetConfirmPlaceholder(), true, form);
    confirmPassword_->onEdited = [this](const QString& text) { model_.setConfirmPassword(text); };
    confirmPassword_->onSubmit = [this] { confirmReset(); };
    column->addWidget(confirmPassword_);

    rule_ = makeAccountLabel(AccountStrings::passwordRule(), QivTypography::caption, QivColors::Text::tertiary, form,
                             true);
    column->addWidget(rule_);
    resetNotice_ = new InlineNotice(QString(), true, form);
    column->addWidget(resetNotice_);

    resetSubmit_ = new AccountButton(QString(), AccountButtonStyle::primary(AccountMetrics::buttonHeight), form);
    connect(resetSubmit_, &QAbstractButton::clicked, this, &LoginWindowView::confirmReset);
    column->addWidget(resetSubmit_);

    back_ = makeLink(AccountStrings::back(), QivTypography::labelMedium, form);
    connect(back_, &QAbstractButton::clicked, this, [this] { model_.backToLogin(); });
    column->addWidget(back_, 0, Qt::AlignLeft);
    return form;
}

QWidget* LoginWindowView::buildAgreementRow() {
    auto* row = new QWidget(columnContent_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(loginViewAgreementSpacing);
    checkbox_ = new AccountCheckbox(AccountStrings::agreementCheckboxLabel(), row);
    connect(checkbox_, &QAbstractButton::clicked, this, [this](bool checked) { model_.setAgreementAccepted(checked); });
    line->addWidget(checkbox_, 0, Qt::AlignVCenter);
    const auto micro = [row](const QString& text, QivColorToken colour) {
        return makeAccountLabel(text, QivTypography::micro, colour, row);
    };
    line->addWidget(micro(AccountStrings::agreementPrefix(), QivColors::Text::tertiary));
    termsLink_ = makeLink(AccountStrings::userAgreementTitle(), QivTypography::micro, row);
    connect(termsLink_, &QAbstractButton::clicked, this, [this] {
        if (termsURL_ && openURL_) openURL_(*termsURL_);
    });
    termsText_ = micro(AccountStrings::userAgreementTitle(), QivColors::Text::secondary);
    line->addWidget(termsLink_);
    line->addWidget(termsText_);
    line->addWidget(micro(AccountStrings::agreementAnd(), QivColors::Text::tertiary));
    privacyLink_ = makeLink(AccountStrings::privacyPolicyTitle(), QivTypography::micro, row);
    connect(privacyLink_, &QAbstractButton::clicked, this, [this] {
        if (privacyURL_ && openURL_) openURL_(*privacyURL_);
    });
    privacyText_ = micro(AccountStrings::privacyPolicyTitle(), QivColors::Text::secondary);
    line->addWidget(privacyLink_);
    line->addWidget(privacyText_);
    line->addStretch(1);
    return row;
}

// ---- drawing

void LoginWindowView::refresh() {
    render();
}

void LoginWindowView::setLegalURLs(std::optional<QUrl> termsURL, std::optional<QUrl> privacyURL) {
    termsURL_ = std::move(termsURL);
    privacyURL_ = std::move(privacyURL);
    renderLegalLinks();
}

void LoginWindowView::renderLegalLinks() {
    termsLink_->setVisible(termsURL_.has_value());
    termsText_->setVisible(!termsURL_.has_value());
    privacyLink_->setVisible(privacyURL_.has_value());
    privacyText_->setVisible(!privacyURL_.has_value());
}

void LoginWindowView::render() {
    const LoginWindowContent next = LoginWindowContent::of(model_, session_.state().isWorking, model_.now());
    const LoginModel::State& s = model_.state();
    // The typed texts follow the model even when nothing else changed (a wipe of the secrets).
    email_->setText(s.email);
    password_->setText(s.password);
    resetEmail_->setText(s.email);
    code_->setText(s.code);
    newPassword_->setText(s.newPassword);
    confirmPassword_->setText(s.confirmPassword);
    if (rendered_ && next == content_) return;
    const bool first = !rendered_;
    rendered_ = true;
    content_ = next;
    const LoginWindowContent& c = content_;
    const bool login = c.mode == LoginModel::Mode::Login;

    if (title_->text() != c.title) {
        title_->setText(c.title);
        title_->setAccessibleName(c.title);
    }
    if (subtitle_->text() != c.subtitle) subtitle_->setText(c.subtitle);
    if (c.deletionNotice) deletionNotice_->setNotice(*c.deletionNotice, true);
    deletionHolder_->setVisible(c.deletionNotice.has_value());
    loginForm_->setVisible(login);
    resetForm_->setVisible(!login);

    for (AccountTextField* field : {email_, password_, resetEmail_, code_, newPassword_, confirmPassword_}) {
        field->setInputDisabled(!c.fieldsEnabled);
    }
    email_->setError(c.emailError);
    resetEmail_->setError(c.emailError);
    password_->setError(c.passwordError);
    code_->setError(c.codeError);
    confirmPassword_->setError(c.newPasswordError);

    if (login) {
        password_->setRevealed(c.passwordRevealed);
        eye_->setSymbol(c.eyeSymbol);
        eye_->setAccessibleName(c.eyeLabel);
        eye_->setToolTip(c.eyeLabel);
        loginViewShowNotice(warning_, c.warning, false);
        loginViewShowNotice(loginNotice_, c.notice ? std::optional(c.notice->text) : std::nullopt,
                            c.notice && c.notice->isError);
        submit_->setLabel(c.submitTitle);
        submit_->setBusy(c.submitBusy);
        submit_->setEnabled(c.submitEnabled);
        loginViewShowLabel(hint_, c.submitHint);
        continue_->setVisible(c.showsContinueWithNewAccount);
        continue_->setEnabled(c.continueEnabled);
        loginViewShowLabel(footnote_, c.footnote);
    } else {
        sendCode_->setLabel(c.sendCodeTitle);
        sendCode_->setEnabled(c.sendCodeEnabled);
        loginViewShowNotice(resetNotice_, c.notice ? std::optional(c.notice->text) : std::nullopt,
                            c.notice && c.notice->isError);
        resetSubmit_->setLabel(c.submitTitle);
        resetSubmit_->setBusy(c.submitBusy);
        resetSubmit_->setEnabled(c.submitEnabled);
    }
    checkbox_->setChecked(c.agreementAccepted);
    escape_->setEnabled(c.escapeCloses);
    if (first) renderLegalLinks();
    renderPrompt();
    renderBlocking();
}

void LoginWindowView::renderPrompt() {
    const std::optional<AccountConfirmDialog::Content>& wanted = content_.prompt;
    if (prompt_ && wanted && prompt_->dialogContent() == *wanted) return;
    if (prompt_) {
        // The dialog goes at once (later: this may run inside one of its
        // buttons' clicks); a still of it fades where it was.
        QivFade::outStill(*prompt_, *this);
        prompt_->hide();
        prompt_->deleteLater();
        prompt_ = nullptr;
    }
    if (!wanted) return;
    prompt_ = new AccountConfirmDialog(
        *wanted, [this] { model_.dismissPrompt(); }, [this] { confirmPrompt(); }, this);
    prompt_->setGeometry(rect());
    prompt_->show();
    prompt_->raise();
    if (blocking_) blocking_->raise();
}

void LoginWindowView::renderBlocking() {
    if (content_.blocking == !blocking_.isNull()) return;
    if (!content_.blocking) {
        blocking_->hide();
        blocking_->deleteLater();
        blocking_ = nullptr;
        return;
    }
    blocking_ = new BlockingProgressOverlay(AccountStrings::creatingAccount(), this);
    blocking_->setGeometry(rect());
    blocking_->show();
    blocking_->raise();
}

void LoginWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const LoginWindowLayout layout = LoginWindowLayout::of(size());
    brand_->setGeometry(layout.brandPanel);
    column_->setGeometry(layout.formColumn);
    columnContent_->setGeometry(layout.formContent.translated(-layout.formColumn.topLeft()));
}

void LoginWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ticker_->start();
    render();
}

void LoginWindowView::hideEvent(QHideEvent* event) {
    ticker_->stop();
    QWidget::hideEvent(event);
}

void LoginWindowView::mousePressEvent(QMouseEvent* event) {
    // A press on the background, not taken by any control, moves the window.
    if (event->button() == Qt::LeftButton) {
        if (QWindow* handle = window()->windowHandle(); handle && startSystemMove) startSystemMove(*handle);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// ---- operations

void LoginWindowView::submit() {
    // Not gated on canSubmit: Return submits even while the button is
    // disabled, and the model refuses what it must.
    spawn([model = QPointer<LoginModel>(&model_)]() -> QCoro::Task<void> {
        if (model) co_await model->submit(false, false);
    });
}

void LoginWindowView::sendResetCode() {
    spawn([model = QPointer<LoginModel>(&model_)]() -> QCoro::Task<void> {
        if (model) co_await model->sendResetCode();
    });
}

void LoginWindowView::confirmReset() {
    spawn([model = QPointer<LoginModel>(&model_)]() -> QCoro::Task<void> {
        if (model) co_await model->confirmReset();
    });
}

void LoginWindowView::confirmPrompt() {
    spawn([model = QPointer<LoginModel>(&model_)]() -> QCoro::Task<void> {
        if (model) co_await model->confirmPrompt();
    });
}

}  // namespace qiv
