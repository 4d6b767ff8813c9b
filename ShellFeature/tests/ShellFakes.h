#pragma once

// Recording routers and a scripted main window for the shell's model tests.

#include "ShellFeature/Modal/ShellModalWindow.h"
#include "ShellFeature/State/ShellBrowserRouting.h"
#include "ShellFeature/State/ShellConnectionRouting.h"
#include "ShellFeature/State/ShellSupportRouting.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qiv::test {

inline QString word(ShellCommand command) {
    return QString::fromLatin1(toWire(command));
}

// Every router call lands in one log, as "browser:newTab", "focusLocation", ...
class FakeBrowserRouter final : public ShellBrowserRouting {
public:
    explicit FakeBrowserRouter(QStringList& log) : log_(log) {}
    bool answer = true;
    void openInput(const QString& text) override { log_ << QStringLiteral("openInput:") + text; }
    void focusLocation() override { log_ << QStringLiteral("focusLocation"); }
    // Counted, not logged: it comes beside the calls the rows expect.
    void anticipateBrowsing() override { ++anticipated; }
    int anticipated = 0;
    bool perform(ShellCommand command) override {
        log_ << QStringLiteral("browser:") + word(command);
        return answer;
    }
    bool performOutsideMainWindow(ShellCommand command) override {
        log_ << QStringLiteral("outside:") + word(command);
        return false;
    }
    bool reloadBypassingCacheOutsideMainWindow() override {
        log_ << QStringLiteral("outside:reloadBypassingCache");
        return false;
    }
    bool reloadBypassingCache() override {
        log_ << QStringLiteral("browser:reloadBypassingCache");
        return answer;
    }

private:
    QStringList& log_;
};

class FakeConnectionRouter final : public ShellConnectionRouting {
public:
    explicit FakeConnectionRouter(QStringList& log) : log_(log) {}
    bool answer = true;
    bool perform(ShellCommand command) override {
        log_ << QStringLiteral("connection:") + word(command);
        return answer;
    }

private:
    QStringList& log_;
};

class FakeSupportRouter final : public ShellSupportRouting {
public:
    explicit FakeSupportRouter(QStringList& log) : log_(log) {}
    bool answer = true;
    bool perform(ShellCommand command) override {
        log_ << QStringLiteral("support:") + word(command);
        return answer;
    }

private:
    QStringList& log_;
};

// A main window whose focus the test moves by hand; the items are plain
// QObjects that the test creates and destroys.
class FakeModalWindow final : public ShellModalWindow {
public:
    bool visible = true;
    bool otherWindowActive = false;
    QPointer<QObject> focused;
    QList<QPointer<QObject>> items;
    int focusCalls = 0;

    bool isVisible() const override { return visible; }
    bool anotherWindowIsActive() const override { return otherWindowActive; }
    QObject* focusedItem() const override { return focused; }
    bool contains(const QObject* item) const override {
        for (const auto& candidate : items) {
            if (candidate == item) return true;
        }
        return false;
    }
    void focus(QObject* item) override {
        ++focusCalls;
        focused = item;
    }
};

}  // namespace qiv::test
