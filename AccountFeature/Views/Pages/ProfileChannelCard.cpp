#include "AccountFeature/Views/Pages/ProfileChannelCard.h"

#include "AccountFeature/Center/AccountChannelModel.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountCardTitle.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace qiv {

ProfileChannelCard::ProfileChannelCard(AccountChannelModel& channel, AccountSession& session, QWidget* parent)
    : QWidget(parent), channel_(channel), session_(session) {
    // No surface of its own: the card takes its content's width, centred on the page.
    setObjectName(QStringLiteral("profile-channel"));
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(16, 16, 16, 16);
    stack_->setSpacing(10);
    auto* title = new AccountCardTitle(AccountStrings::channelTitle(), this);
    title->setObjectName(QStringLiteral("channel-title"));
    stack_->addWidget(title);

    QPointer<AccountChannelModel> model(&channel_);
    message_ = makeAccountLabel(QString(), QivTypography::caption, QivColors::Text::tertiary, this, true);
    message_->setObjectName(QStringLiteral("channel-message"));
    stack_->addWidget(message_);
    refresh_ = new AccountButton(AccountStrings::channelRefresh(),
                                 AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium), this);
    refresh_->setObjectName(QStringLiteral("channel-refresh"));
    connect(refresh_, &QAbstractButton::clicked, refresh_, [model] {
        spawn([model]() -> QCoro::Task<void> {
            if (model) co_await model->load();
        });
    });
    stack_->addWidget(refresh_, 0, Qt::AlignLeft);

    connect(&channel_, &AccountChannelModel::changed, this, &ProfileChannelCard::render);
    connect(&session_, &AccountSession::changed, this, &ProfileChannelCard::render);
    render();
}

ProfileChannelCard::~ProfileChannelCard() {
    disconnect(&channel_, nullptr, this, nullptr);
    disconnect(&session_, nullptr, this, nullptr);
}

void ProfileChannelCard::enter(Mode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    delete body_;
    bound_ = nullptr;
    field_ = nullptr;
    bind_ = nullptr;
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (mode == Mode::SignedOut) {
        auto* signedOut = makeAccountLabel(AccountStrings::channelSignedOut(), QivTypography::body,
                                           QivColors::Text::secondary, body_);
        signedOut->setObjectName(QStringLiteral("channel-signed-out"));
        column->addWidget(signedOut);
    } else if (mode == Mode::Bound) {
        bound_ = makeAccountLabel(QString(), QivTypography::bodyMedium, QivColors::Text::primary, body_);
        bound_->setObjectName(QStringLiteral("channel-bound"));
        column->addWidget(bound_);
    } else {
        auto* hint =
            makeAccountLabel(AccountStrings::channelHint(), QivTypography::body, QivColors::Text::secondary, body_);
        hint->setObjectName(QStringLiteral("channel-hint"));
        column->addWidget(hint);
        QPointer<AccountChannelModel> model(&channel_);
        field_ = new AccountTextField(AccountStrings::channelPlaceholder(), false, body_);
        field_->setObjectName(QStringLiteral("channel-code-entry"));
        // The line edit carries the name the page's rebuilds find the focus by.
        field_->lineEdit()->setObjectName(QStringLiteral("channel-code-field"));
        field_->onEdited = [model](const QString& text) {
            if (model) model->setInput(text);
        };
        column->addWidget(field_);
        bind_ = new AccountButton(AccountStrings::channelBind(),
                                  AccountButtonStyle::primary(AccountMetrics::dialogButtonHeight), body_);
        bind_->setObjectName(QStringLiteral("channel-bind"));
        connect(bind_, &QAbstractButton::clicked, bind_, [model] {
            spawn([model]() -> QCoro::Task<void> {
                if (model) co_await model->bind();
            });
        });
        column->addWidget(bind_);
    }
    // After the title, before the message.
    stack_->insertWidget(1, body_);
}

void ProfileChannelCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) render();
}

void ProfileChannelCard::render() {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    const auto& state = channel_.state();
    const bool signedIn = session_.profile().has_value();
    enter(!signedIn ? Mode::SignedOut : !state.code.isEmpty() ? Mode::Bound : Mode::Open);
    if (bound_) bound_->setText(AccountStrings::channelBoundLine(state.code));
    if (field_) {
        field_->setText(state.input);
        field_->setInputDisabled(state.busy || !channel_.canBind());
    }
    if (bind_) {
        bind_->setLabel(state.busy ? AccountStrings::channelSubmitting() : AccountStrings::channelBind());
        bind_->setBusy(state.busy);
        bind_->setEnabled(channel_.canBind());
    }
    message_->setText(state.message);
    // An empty message takes no room.
    message_->setVisible(!state.message.isEmpty());
    const auto& session = session_.state();
    refresh_->setEnabled(!state.busy && signedIn && !session.isWorking && !session.terminationPending);
}

}  // namespace qiv
