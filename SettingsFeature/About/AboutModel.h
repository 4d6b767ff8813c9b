#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Config/AppConfig.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"
#include "DomainKit/Operations/TicketSubmission.h"
#include "SettingsFeature/About/DiagnosticsSnapshot.h"
#include "SettingsFeature/About/OpenSourceCatalog.h"
#include "SettingsFeature/Services/SettingsServices.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qiv {

// The state behind the about page: the update check against the remote
// configuration, release notes, version and rights lines, the legal and
// official-site links, the hand-off of a confirmed update, the licence list
// and the diagnostics report filed as a support ticket. It starts no task of
// its own: the page or the settings bridge awaits its operations. Main thread.
class AboutModel : public QObject {
    Q_OBJECT

public:
    class UpdateStatus {
    public:
        enum class Kind { Available, Checking, Latest, Failed, Uncomparable };

        static UpdateStatus available(QString versionName) { return {Kind::Available, std::move(versionName)}; }
        static UpdateStatus checking() { return {Kind::Checking, {}}; }
        static UpdateStatus latest() { return {Kind::Latest, {}}; }
        static UpdateStatus failed() { return {Kind::Failed, {}}; }
        static UpdateStatus uncomparable() { return {Kind::Uncomparable, {}}; }

        Kind kind() const { return kind_; }
        // Available only; may be empty.
        const QString& versionName() const { return versionName_; }
        // The status line.
        QString text() const;

        bool operator==(const UpdateStatus&) const = default;

    private:
        UpdateStatus(Kind kind, QString versionName) : kind_(kind), versionName_(std::move(versionName)) {}
        Kind kind_;
        QString versionName_;
    };

    // The one modal prompt of the page.
    struct Prompt {
        enum class Kind { OptionalUpdate, ReleaseNotes, Diagnostics };
        Kind kind;
        // The version name, the notes or the report.
        QString text;

        static Prompt optionalUpdate(QString versionName) { return {Kind::OptionalUpdate, std::move(versionName)}; }
        static Prompt releaseNotes(QString notes) { return {Kind::ReleaseNotes, std::move(notes)}; }
        static Prompt diagnostics(QString report) { return {Kind::Diagnostics, std::move(report)}; }
        bool operator==(const Prompt&) const = default;
    };

    // Where the licence view stands: the list, or one component by id.
    struct LicensesRoute {
        enum class Kind { Detail, List };
        Kind kind;
        std::string componentId;  // Detail only

        static LicensesRoute list() { return {Kind::List, {}}; }
        static LicensesRoute detail(std::string id) { return {Kind::Detail, std::move(id)}; }
        bool operator==(const LicensesRoute&) const = default;
    };

    // What the update-check menu command shows when nobody is signed in.
    struct UpdateNotice {
        QString title;
        std::optional<QString> message;
        bool offersUpdate = false;

        explicit UpdateNotice(const UpdateStatus& status);
        UpdateNotice(QString title, std::optional<QString> message, bool offersUpdate)
            : title(std::move(title)), message(std::move(message)), offersUpdate(offersUpdate) {}
        bool operator==(const UpdateNotice&) const = default;
    };

    struct State {
        UpdateStatus status = UpdateStatus::checking();
        std::optional<AppConfig> config;
        std::optional<Prompt> prompt;
        bool submitting = false;
        std::optional<QString> toast;
        std::optional<LicensesRoute> licenses;
        std::optional<OpenSourceCatalog> catalog;
        bool catalogFailed = false;

        bool operator==(const State&) const = default;
    };

    using OpenURL = std::function<bool(const QUrl&)>;
    // The feed address of the configuration in; true when the updater took over.
    using InstallUpdate = std::function<bool(const std::optional<QUrl>&)>;
    using SnapshotProvider = std::function<DiagnosticsSnapshot()>;
    using LoadCatalog = std::function<OpenSourceCatalog()>;

    // The services must carry the configuration and ticket use cases.
    AboutModel(SettingsServices services, QString appVersion, QString appBuild, QString osVersion,
               QObject* parent = nullptr);
    ~AboutModel() override;

    // 1 to 9 ASCII digits, the first not 0; none otherwise.
    static std::optional<std::int64_t> parseBuild(const QString& build);

    // Published state.
    const State& state() const { return state_.get(); }
    const UpdateStatus& status() const { return state_->status; }
    const std::optional<AppConfig>& config() const { return state_->config; }
    const std::optional<Prompt>& prompt() const { return state_->prompt; }
    bool submitting() const { return state_->submitting; }
    const std::optional<QString>& toast() const { return state_->toast; }
    const std::optional<LicensesRoute>& licenses() const { return state_->licenses; }
    const std::optional<OpenSourceCatalog>& catalog() const { return state_->catalog; }
    bool catalogFailed() const { return state_->catalogFailed; }

    // Fixed at construction.
    const QString& appVersion() const { return appVersion_; }
    const QString& appBuild() const { return appBuild_; }
    std::optional<std::int64_t> currentBuild() const { return currentBuild_; }
    const QString& osVersion() const { return osVersion_; }

    // Derived from the state on every read.
    QString versionLine() const;
    // The rights line of the current year.
    QString copyright() const;
    std::optional<QString> releaseNotes() const;
    // The first line of the notes, at most 18 characters (17 and "…" beyond).
    std::optional<QString> releaseNotesSummary() const;
    std::optional<QUrl> termsURL() const;
    std::optional<QUrl> privacyURL() const;
    std::optional<QString> websiteHost() const;
    std::optional<QUrl> websiteURL() const;

    // Injected actions.
    void setOpenURL(OpenURL openURL);
    // Opens a page in a tab of the application's own browser; true when it did.
    // A confirmed update whose page the desktop cannot open goes there.
    void setOpenInOwnTab(OpenURL openInOwnTab) { openInOwnTab_ = std::move(openInOwnTab); }
    // Unset: a confirmed update opens the update or download page.
    void setInstallUpdate(std::optional<InstallUpdate> installUpdate) { installUpdate_ = std::move(installUpdate); }
    void setDiagnosticsSnapshot(SnapshotProvider snapshot);
    void setShowTickets(std::function<void()> showTickets);
    void setLoadCatalog(LoadCatalog loadCatalog);

    // Each time the page comes on screen: the held configuration first when
    // there is none, then a refresh; a check pressed meanwhile is announced
    // when it ends.
    QCoro::Task<void> appear();
    // The user's check: a toast or the update prompt once the refresh ends;
    // while another refresh runs, only marks the announcement for its end.
    QCoro::Task<void> checkUpdate();
    // The menu command's check without the page.
    QCoro::Task<UpdateNotice> checkUpdateNow();
    // Hands the update to the updater when one is set and takes it, else
    // opens the update page, else the download page, else a toast.
    void confirmUpdate();

    void openReleaseNotes();
    void openTerms();
    void openPrivacy();
    void openWebsite();
    // With the held configuration when none was applied yet; true when opened.
    QCoro::Task<bool> openLegal(bool terms);

    void openLicenses();
    void openLicense(const std::string& componentId);
    void licensesBack();

    // The report of the snapshot now, in the diagnostics prompt, with a new
    // ticket submission (a fresh key).
    void requestDiagnostics();
    // Files the prompt's report; retries while the prompt stays open share
    // the submission's key. An account change meanwhile drops the outcome.
    QCoro::Task<void> submitDiagnostics();
    // Ignored while submitting.
    void dismissPrompt();
    void resetForAccountChange();

    void showToast(const QString& text);
    void consumeToast();

Q_SIGNALS:
    void changed();

private:
    void apply(AppConfig config);
    QCoro::Task<bool> refresh();
    // The outcome of the user's check: a toast or the update prompt.
    void announceCheck();
    std::optional<QUrl> validated(const std::optional<QUrl>& url, RemoteURLPurpose purpose) const;
    bool open(const std::optional<QUrl>& url, const QString& failureToast);

    SettingsServices services_;
    const QString appVersion_;
    const QString appBuild_;
    const std::optional<std::int64_t> currentBuild_;
    const QString osVersion_;
    const ValidateRemoteURLUseCase validate_;

    AnnouncedState<State> state_;

    std::shared_ptr<TicketSubmission> diagnosticsSubmission_;
    Generation accountGeneration_;
    bool announcePending_ = false;
    int refreshesInFlight_ = 0;

    OpenURL openURL_;
    OpenURL openInOwnTab_;
    std::optional<InstallUpdate> installUpdate_;
    SnapshotProvider diagnosticsSnapshot_;
    std::function<void()> showTickets_;
    LoadCatalog loadCatalog_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
