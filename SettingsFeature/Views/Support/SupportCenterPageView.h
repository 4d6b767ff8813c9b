#pragma once

#include "CoreKit/Async/Clock.h"
#include "SettingsFeature/Views/Kit/PlaceholderTextField.h"
#include "SettingsFeature/Views/Support/ChannelCard.h"
#include "SettingsFeature/Views/Support/FAQRow.h"
#include "SettingsFeature/Views/Support/SupportChatPanel.h"
#include "ShellFeature/Pages/ModelPageRefresh.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>

namespace qiv {

class SupportCenterModel;
class SupportChatModel;
class QivToastOverlay;

// The support centre page: on the left the support home (the greeting with
// the FAQ search, the contact channels and the FAQ card) or the tickets
// panel; on the right the AI chat, or a card pointing to tickets and e-mail
// while the chat is switched off. Side by side (the chat 380 wide) or,
// stacked, one scrolling column (the left at least 560 high, the chat 520).
// One toast over it: the support model's, else the chat's. It holds nothing
// of its own: a change of the support model or its FAQ rebuilds what it
// shows on the next turn (the search field and the chat panel stay, so typing
// keeps its focus) and each control calls one operation of a model. Coming
// into view it runs the support model's appear(), cancelled when it leaves.
// The models and the sleeper must outlive it. Main thread.
class SupportCenterPageView : public QWidget {
    Q_OBJECT

public:
    SupportCenterPageView(SupportCenterModel& model, SupportChatModel& chat, bool stacked, Sleeper& sleeper,
                          QWidget* parent = nullptr);
    ~SupportCenterPageView() override;

    bool stacked() const { return stacked_; }
    void setStacked(bool stacked);
    QivToastOverlay& toast() const { return *toast_; }
    PlaceholderTextField* searchField() const { return search_; }
    // The chat panel while the chat is on, else null.
    SupportChatPanel* chatPanel() const { return chatPanel_; }
    // Builds now what a model change has scheduled.
    void rebuildNow();

    static constexpr int chatWidth = 380;
    static constexpr int stackedLeftMinimumHeight = 560;
    static constexpr int stackedChatHeight = 520;
    static constexpr int channelRowHeight = 69;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void rebuild();
    void followToast();
    QWidget* makeHero();
    QWidget* makeChannels();
    QWidget* makeFAQCard();
    QWidget* makeFAQContent();
    QWidget* makeUnavailable();
    QWidget* makeTicketsPanel();

    SupportCenterModel& model_;
    SupportChatModel& chat_;
    bool stacked_;
    QivToastOverlay* toast_ = nullptr;
    QPointer<QWidget> body_;
    // The parts that follow the models in place.
    QPointer<QWidget> home_;
    QPointer<QWidget> tickets_;
    QPointer<QWidget> subtitle_;
    QPointer<PlaceholderTextField> search_;
    QPointer<QWidget> channelsSlot_;
    QPointer<QWidget> faqSlot_;
    QPointer<QWidget> chatColumn_;
    QPointer<SupportChatPanel> chatPanel_;
    QPointer<QWidget> unavailable_;
    ModelPageRefresh refresh_;
};

}  // namespace qiv
