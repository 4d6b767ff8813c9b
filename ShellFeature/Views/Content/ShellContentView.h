#pragma once

#include "ShellFeature/Views/Content/ShellPageBuilder.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <optional>
#include <utility>

namespace qiv {

class ShellState;

// The region beside the sidebar and below the title bar: the page a feature
// builds for the selected destination and its current page, else a
// placeholder (the browser placeholder page for the browser, the placeholder
// card elsewhere). The builder is asked again only when the destination or its
// page changes or the shell asks for the page again, so a page keeps its own
// state across other changes of the shell. A built page that mixes in
// `ShellFramePage` is offered a new destination or page first and kept when it
// takes it; a request to build the page again always builds it. Main thread.
class ShellContentView : public QWidget {
    Q_OBJECT

public:
    ShellContentView(ShellState& state, ShellPageBuilder pageBuilder, QWidget* parent = nullptr);

    // What is shown now.
    QWidget* page() const { return page_; }
    // Whether the page came from the builder.
    bool showsBuiltPage() const { return built_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void place();

    ShellState& state_;
    ShellPageBuilder pageBuilder_;
    std::optional<std::pair<SidebarDestination, std::optional<DesignFrame>>> shownFor_;
    std::int64_t shownRevision_ = 0;
    QPointer<QWidget> page_;
    bool built_ = false;
};

}  // namespace qiv
