#pragma once

#include "CoreKit/Async/Spawn.h"
#include "SettingsFeature/About/AboutModel.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qiv {

// The about page: on its card the brand, the version line, the update check
// with its status, the card of entry rows and the rights line, or the licence
// view in their place while the licences are open. Every value is the
// model's; the content is rebuilt when what it shows changes. Each time the
// page comes on screen it runs the model's appear(), bound to the page. The
// model must outlive it.
class AboutPageView : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString title;
        std::optional<QString> value;
        bool valueIsLink = false;
        std::function<void()> action;
    };

    static constexpr int cardRadius = 24;
    static constexpr int rowCardWidth = 520;
    static constexpr int rowHeight = 50;
    static constexpr int updateRowHeight = 52;

    explicit AboutPageView(AboutModel& model, QWidget* parent = nullptr);
    ~AboutPageView() override;

    AboutModel& model() const { return model_; }
    // The entries of the row card for the model's state now.
    std::vector<Row> listRows() const;
    // The card's content: the main column or the licence view.
    QWidget* content() const { return content_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the content shows; a change rebuilds it.
    struct Shown {
        AboutModel::UpdateStatus status;
        std::optional<AboutModel::LicensesRoute> licenses;
        bool catalogLoaded = false;
        bool catalogFailed = false;
        QString copyright;
        std::vector<std::pair<QString, std::optional<QString>>> rows;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const;
    void follow();
    QWidget* makeMainColumn();
    QWidget* makeStatus(QWidget* parent);
    void check();

    AboutModel& model_;
    QWidget* card_;
    QVBoxLayout* cardLayout_;
    QWidget* content_ = nullptr;
    std::optional<Shown> shown_;
    TaskHandle appear_;
};

}  // namespace qiv
