#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/LoadState.h"
#include "DomainKit/Config/AppConfig.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "DomainKit/Operations/OperationsInvite.h"
#include "SettingsFeature/Services/SettingsServices.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace qiv {

// The invitation page's state: the user's own code with its link, QR content
// and share text, the invited count, the campaigns running now, copying,
// saving the QR image, claiming the reward and binding a friend's code. Never
// throws: failures end as the load state, a toast or the bind dialog's error.
// reset() (an account change) makes every load, claim and bind in flight
// stale: its result is dropped, only `busy` still clears. Main thread; the
// services must outlive it.
class InviteModel : public QObject {
    Q_OBJECT

public:
    using LoadState = qiv::LoadState;

    // The bind dialog's content while it is open.
    struct BindDraft {
        static constexpr int maxLength = 24;  // user-perceived characters
        QString code;
        std::optional<QString> error;
        bool operator==(const BindDraft&) const = default;
    };

    struct State {
        std::optional<OperationsInvite> invite;
        LoadState load;
        std::optional<AppConfig> config;
        bool busy = false;
        std::optional<BindDraft> bindDraft;
        std::optional<QString> toast;

        bool operator==(const State&) const = default;
    };

    using Copy = std::function<void(const QString&)>;
    // The application's one opener of outside addresses; false: not opened.
    using OpenURL = std::function<bool(const QUrl&)>;
    // true: written; false: writing failed; none: the user cancelled.
    using SaveImage = std::function<QCoro::Task<std::optional<bool>>(QByteArray png, QString suggestedName)>;

    static constexpr const char* qrFileName = "Qiv 浏览器邀请二维码.png";

    explicit InviteModel(SettingsServices services, QObject* parent = nullptr);
    ~InviteModel() override;

    const State& state() const { return state_.get(); }
    const std::optional<OperationsInvite>& invite() const { return state_->invite; }
    const LoadState& loadState() const { return state_->load; }
    const std::optional<AppConfig>& config() const { return state_->config; }
    bool busy() const { return state_->busy; }
    const std::optional<BindDraft>& bindDraft() const { return state_->bindDraft; }
    const std::optional<QString>& toast() const { return state_->toast; }

    void setCopy(Copy copy) { copy_ = std::move(copy); }
    void setOpenURL(OpenURL openURL);
    void setSaveImage(SaveImage saveImage) { saveImage_ = std::move(saveImage); }
    void setOnRewardClaimed(std::function<void()> hook) { onRewardClaimed_ = std::move(hook); }

    // Derived, recomputed on every read.
    // "https://<link domain>/i/<code>" for a valid code and a valid domain.
    std::optional<QUrl> inviteLink() const;
    // The link, else the checked download page, else nothing.
    std::optional<QString> qrContent() const;
    std::optional<QString> shareText() const;
    // A new mail with the share text as its body and nothing else: no
    // address, no subject.
    std::optional<QUrl> shareMailURL() const;
    std::optional<QString> invitedText() const;
    // Of the first active campaign with at least one day.
    std::optional<int> rewardDays() const;
    std::vector<OperationsContent> activeCampaigns() const;

    // Reads the held configuration; loads only while idle.
    QCoro::Task<void> appear();
    QCoro::Task<void> load();
    void copyCode();
    void copyLink();
    void copyShareText();
    // The share mail through the opener; a refusal becomes the toast.
    void shareByMail();
    QCoro::Task<void> saveQR(std::optional<QByteArray> png);
    QCoro::Task<void> claim();
    void startBind();
    void updateBind(const QString& text);
    void cancelBind();
    QCoro::Task<void> confirmBind();
    void reset();
    void showToast(const QString& text);
    void consumeToast();

Q_SIGNALS:
    void changed();

private:
    bool isActive(const OperationsContent& campaign, Date now) const;

    AnnouncedState<State> state_;
    Generation generation_;
    SettingsServices services_;
    Copy copy_ = [](const QString&) {};
    OpenURL openURL_ = [](const QUrl&) { return false; };
    SaveImage saveImage_ = [](QByteArray, QString) -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; };
    std::function<void()> onRewardClaimed_ = [] {};
    LifetimeGuard lifetime_;
};

}  // namespace qiv
