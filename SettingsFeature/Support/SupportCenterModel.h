#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Config/AppConfig.h"
#include "SettingsFeature/Services/SettingsServices.h"
#include "SettingsFeature/Support/SupportFAQModel.h"
#include "SettingsFeature/Support/SupportTicketsModel.h"
#include "SettingsFeature/Support/TicketComposerModel.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>
#include <string>

namespace qiv {

// The support centre page without its chat: the contact channels from the
// remote configuration, which panel the left column shows (the support home
// or the tickets) and the page's toast. Its parts are objects of their own,
// made and reset here: the FAQ, the tickets and the ticket composer, whose
// toasts come here and whose sent message reloads the tickets. Never throws.
// reset() makes every request in flight stale, so nothing of one account
// reaches the next. Main thread; the services must outlive it.
class SupportCenterModel : public QObject {
    Q_OBJECT

public:
    // The left column: the home, the ticket list or one ticket (derived from the tickets' open one).
    struct Panel {
        enum class Kind { Ticket, Home, Tickets };
        Kind kind = Kind::Home;
        std::string ticketId;  // ticket only

        static Panel home() { return {}; }
        static Panel tickets() { return {Kind::Tickets, {}}; }
        static Panel ticket(std::string id) { return {Kind::Ticket, std::move(id)}; }
        bool operator==(const Panel&) const = default;
    };

    struct State {
        std::optional<AppConfig> config;
        bool showsTickets = false;
        std::optional<QString> toast;

        bool operator==(const State&) const = default;
    };

    explicit SupportCenterModel(SettingsServices services, QObject* parent = nullptr);
    ~SupportCenterModel() override;

    SupportFAQModel& faq() const { return *faq_; }
    SupportTicketsModel& tickets() const { return *tickets_; }
    TicketComposerModel& composer() const { return *composer_; }

    const State& state() const { return state_.get(); }
    const std::optional<AppConfig>& config() const { return state_->config; }
    const std::optional<QString>& toast() const { return state_->toast; }
    Panel panel() const;

    // The link opener; false (not opened) until the owner installs one.
    void setOpenURL(std::function<bool(const QUrl&)> openURL) { openURL_ = std::move(openURL); }

    // Derived, recomputed on every read.
    bool chatEnabled() const;
    QString greetingSubtitle() const;
    // The configured address trimmed of spaces and tabs, only when it is a
    // plain address: one "@" with text on both sides and none of "?", "&",
    // "/", "%", "#", white space or control characters, so that the mail
    // link can carry no headers, body or attachment.
    std::optional<QString> supportEmail() const;
    std::optional<QUrl> mailURL() const;
    std::optional<QUrl> helpCenterURL() const;

    static bool isPlainEmailAddress(const QString& address);

    // The held configuration, then the FAQ while it has not loaded.
    QCoro::Task<void> appear();
    // The remote configuration the application has just applied, so the
    // channels and the chat switch follow it while the page is open.
    void applyConfiguration(const AppConfig& config);
    void openEmail();
    void openHelpCenter();
    // The ticket list, loaded afresh.
    QCoro::Task<void> openTickets();
    QCoro::Task<void> showTicketsAfterDiagnostics();
    // From a ticket back to the list, from the list to the home.
    void backToHome();
    void showToast(QString text);
    void consumeToast();
    // Forgets everything of the signed-in account, in every part; the
    // configuration, the toast and the opener stay.
    void reset();

Q_SIGNALS:
    void changed();

private:
    void open(const std::optional<QUrl>& url);

    AnnouncedState<State> state_;
    SettingsServices services_;
    SupportFAQModel* faq_;
    SupportTicketsModel* tickets_;
    TicketComposerModel* composer_;
    std::function<bool(const QUrl&)> openURL_ = [](const QUrl&) { return false; };
    LifetimeGuard lifetime_;
};

}  // namespace qiv
