#pragma once

#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Config/AppConfig.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "DomainKit/Operations/OperationsTicket.h"
#include "DomainKit/Operations/TicketSubmission.h"
#include "SettingsFeature/Services/SettingsServices.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The support centre page without its chat: the contact channels from the
// remote configuration, the FAQ with cursor paging and a local search, the
// left column's panel, the user's tickets with paging and the ticket composer,
// whose message keeps one idempotency key across every retry. Never throws:
// failures end as a load state, the composer's error or a toast. reset()
// makes every request in flight stale, so nothing of one account reaches the
// next. Main thread; the services must outlive it.
class SupportCenterModel : public QObject {
    Q_OBJECT

public:
    struct LoadState {
        enum class Kind { Failed, Idle, Loading, Loaded };
        Kind kind = Kind::Idle;
        QString message;  // failed only

        static LoadState idle() { return {}; }
        static LoadState loading() { return {Kind::Loading, {}}; }
        static LoadState loaded() { return {Kind::Loaded, {}}; }
        static LoadState failed(QString text) { return {Kind::Failed, std::move(text)}; }
        bool operator==(const LoadState&) const = default;
    };

    struct Panel {
        enum class Kind { Ticket, Home, Tickets };
        Kind kind = Kind::Home;
        std::string ticketId;  // ticket only

        static Panel home() { return {}; }
        static Panel tickets() { return {Kind::Tickets, {}}; }
        static Panel ticket(std::string id) { return {Kind::Ticket, std::move(id)}; }
        bool operator==(const Panel&) const = default;
    };

    struct Composer {
        std::optional<std::string> ticketId;  // none: a new ticket
        QString title;                        // new tickets only
        QString text;
        std::optional<QString> error;
        bool submitting = false;

        bool appending() const { return ticketId.has_value(); }
        bool operator==(const Composer&) const = default;
    };

    static constexpr std::size_t faqPreviewCount = 5;
    static constexpr std::size_t suggestionCount = 4;
    // The composer's own bound, below the 200 the ticket rule allows.
    static constexpr std::size_t composerTitleMaxLength = SettingsStrings::ticketTitleMaxLength;
    static constexpr std::size_t composerTextMaxLength = 2500;

    explicit SupportCenterModel(SettingsServices services, QObject* parent = nullptr);
    ~SupportCenterModel() override;

    const std::optional<AppConfig>& config() const { return config_; }
    const std::vector<OperationsContent>& faqs() const { return faqs_; }
    const std::string& faqCursor() const { return faqCursor_; }
    const LoadState& faqState() const { return faqState_; }
    const QString& query() const { return query_; }
    bool showsAllFAQ() const { return showsAllFAQ_; }
    const std::optional<std::string>& expandedFAQ() const { return expandedFAQ_; }
    const Panel& panel() const { return panel_; }
    const std::vector<OperationsTicket>& tickets() const { return tickets_; }
    const std::string& ticketCursor() const { return ticketCursor_; }
    const LoadState& ticketState() const { return ticketState_; }
    const std::optional<Composer>& composer() const { return composer_; }
    const std::optional<QString>& toast() const { return toast_; }
    // The composer's message, for as long as the composer is open or kept after a failure.
    std::shared_ptr<const TicketSubmission> submission() const { return submission_; }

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
    bool isSearching() const;
    std::vector<OperationsContent> filteredFAQs() const;
    std::vector<OperationsContent> visibleFAQs() const;
    bool canShowAll() const;
    bool canLoadMoreFAQs() const;
    std::vector<OperationsContent> suggestions() const;
    std::optional<OperationsTicket> currentTicket() const;

    static QString statusText(const std::string& status);
    static bool isPlainEmailAddress(const QString& address);

    QCoro::Task<void> appear();
    // The remote configuration the application has just applied, so the
    // channels and the chat switch follow it while the page is open.
    void applyConfiguration(const AppConfig& config);
    QCoro::Task<void> loadFAQs();
    QCoro::Task<void> loadMoreFAQs();
    void setQuery(QString query);
    void toggleShowAll();
    void toggleFAQ(const std::string& id);
    void openEmail();
    void openHelpCenter();
    QCoro::Task<void> openTickets();
    QCoro::Task<void> showTicketsAfterDiagnostics();
    QCoro::Task<void> loadTickets(bool more);
    void openTicket(const std::string& id);
    void backToHome();
    void startNewTicket();
    void startAppend(std::string ticketId);
    void updateComposer(std::optional<QString> title, std::optional<QString> text);
    void cancelComposer();
    QCoro::Task<void> submitComposer();
    void showToast(QString text);
    void consumeToast();
    // Forgets everything of the signed-in account; the configuration, the
    // toast and the opener stay.
    void reset();

Q_SIGNALS:
    void changed();

private:
    bool isCurrent(std::uint64_t generation) const { return generation == generation_; }
    void open(const std::optional<QUrl>& url);

    std::optional<AppConfig> config_;
    std::vector<OperationsContent> faqs_;
    std::string faqCursor_;
    LoadState faqState_;
    QString query_;
    bool showsAllFAQ_ = false;
    std::optional<std::string> expandedFAQ_;
    Panel panel_;
    std::vector<OperationsTicket> tickets_;
    std::string ticketCursor_;
    LoadState ticketState_;
    std::optional<Composer> composer_;
    std::optional<QString> toast_;
    std::shared_ptr<TicketSubmission> submission_;
    std::uint64_t generation_ = 0;
    SettingsServices services_;
    std::function<bool(const QUrl&)> openURL_ = [](const QUrl&) { return false; };
    LifetimeGuard lifetime_;
};

}  // namespace qiv
