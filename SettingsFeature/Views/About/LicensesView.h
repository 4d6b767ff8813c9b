#pragma once

#include "SettingsFeature/About/AboutModel.h"

#include <QtWidgets/QWidget>

namespace qiv {

// The licence list or one component's licence texts, inside the about page's
// card: the back link, then the failure state, nothing (no catalogue, or an
// unknown id), the list or the detail. It holds no state; the page builds a
// new one for each route. The model must outlive it.
class LicensesView : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 28;
    static constexpr int headerBottom = 12;
    static constexpr int listRowHeight = 54;

    LicensesView(AboutModel& model, AboutModel::LicensesRoute route, QWidget* parent = nullptr);

    const AboutModel::LicensesRoute& route() const { return route_; }

    // The component's sections then notices, each its title, two line feeds
    // and its text, joined by two line feeds.
    static QString copyText(const OpenSourceComponent& component);

private:
    QWidget* makeList(const OpenSourceCatalog& catalog);
    QWidget* makeDetail(const OpenSourceComponent& component);

    AboutModel& model_;
    AboutModel::LicensesRoute route_;
};

}  // namespace qiv
