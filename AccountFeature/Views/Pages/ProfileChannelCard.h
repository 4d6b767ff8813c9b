#pragma once

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace qiv {

class AccountButton;
class AccountChannelModel;
class AccountSession;
class AccountTextField;

// The channel card of the profile page: "请先登录后查看渠道信息" while signed
// out, the bound code once one is bound, else the hint, the code field and
// the bind button; under them the model's message and the refresh link. Its
// widgets are built once and follow the channel model and the session in
// place, so typing a code changes nothing but the field. It draws and asks;
// when the card is on screen for the model is its page's business. The model
// and the session must outlive it. Main thread.
class ProfileChannelCard : public QWidget {
    Q_OBJECT

public:
    ProfileChannelCard(AccountChannelModel& channel, AccountSession& session, QWidget* parent = nullptr);
    ~ProfileChannelCard() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Mode { SignedOut, Bound, Open };

    void render();
    // The part between the title and the message for `mode`, made when the mode changes.
    void enter(Mode mode);

    AccountChannelModel& channel_;
    AccountSession& session_;
    QVBoxLayout* stack_;
    std::optional<Mode> mode_;
    // A change came while hidden: drawn when next shown (a page being torn
    // down hides its card first, and no widget may be made then).
    bool stale_ = true;
    QWidget* body_ = nullptr;
    QLabel* bound_ = nullptr;
    AccountTextField* field_ = nullptr;
    AccountButton* bind_ = nullptr;
    QLabel* message_;
    AccountButton* refresh_;
};

}  // namespace qiv
