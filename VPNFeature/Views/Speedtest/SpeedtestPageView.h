#pragma once

#include "CoreKit/Async/Spawn.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

namespace qiv {

class GaugeCard;
class HistoryCard;
class NodePageFrame;
class ServerCard;
class SpeedtestModel;
class SpeedtestPromptOverlay;

// "网络测速": the gauge card beside (or, stacked, above) the server card and
// the history card, which takes the column's height left over, with the
// prompt layer over the whole page. Shown, it tells the model it appeared
// (the task ends when the page goes); hidden or deleted while shown, that it
// disappeared, which stops a running test. A minimised window's hide and
// show are not the page's. Everything drawn comes from the model. The model
// must outlive the page. Main thread.
class SpeedtestPageView : public QWidget {
    Q_OBJECT

public:
    SpeedtestPageView(SpeedtestModel& model, bool stacked, QWidget* parent = nullptr);
    ~SpeedtestPageView() override;

    bool isStacked() const { return stacked_; }
    // Lays the same cards out again, without the page going away.
    void setStacked(bool stacked);

    NodePageFrame* frame() const { return frame_; }
    GaugeCard* gaugeCard() const { return gauge_; }
    ServerCard* serverCard() const { return server_; }
    HistoryCard* historyCard() const { return history_; }
    SpeedtestPromptOverlay* promptOverlay() const { return overlay_; }
    bool hasAppeared() const { return appeared_; }

protected:
    bool event(QEvent* event) override;

private:
    void layOut();
    void refresh();
    void appear();
    void disappear();

    QPointer<SpeedtestModel> model_;
    bool stacked_;
    NodePageFrame* frame_ = nullptr;
    GaugeCard* gauge_ = nullptr;
    ServerCard* server_ = nullptr;
    HistoryCard* history_ = nullptr;
    SpeedtestPromptOverlay* overlay_ = nullptr;
    bool appeared_ = false;
    std::optional<TaskHandle> appearTask_;
};

}  // namespace qiv
