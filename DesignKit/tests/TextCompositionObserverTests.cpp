#include "DesignKit/Views/TextCompositionObserver.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QInputMethodEvent>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace qiv {
namespace {

// What an input method sends, as synthetic events.
enum class Input { Preedit, EmptyPreedit, Commit, CommitThenPreedit, FocusOut, Turn };

void send(QLineEdit& field, Input input) {
    switch (input) {
    case Input::Preedit: {
        QInputMethodEvent event(QStringLiteral("ni"), {});
        QCoreApplication::sendEvent(&field, &event);
        break;
    }
    case Input::EmptyPreedit: {
        QInputMethodEvent event(QString(), {});
        QCoreApplication::sendEvent(&field, &event);
        break;
    }
    case Input::Commit: {
        QInputMethodEvent event;
        event.setCommitString(QStringLiteral("你"));
        QCoreApplication::sendEvent(&field, &event);
        break;
    }
    case Input::CommitThenPreedit: {
        // One event that commits a candidate and starts the next syllable.
        QInputMethodEvent event(QStringLiteral("h"), {});
        event.setCommitString(QStringLiteral("你"));
        QCoreApplication::sendEvent(&field, &event);
        break;
    }
    case Input::FocusOut: {
        QFocusEvent event(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(&field, &event);
        break;
    }
    case Input::Turn:
        QCoreApplication::processEvents();
        break;
    }
}

// The screen's Boolean, counting the writes it gets.
struct Screen {
    bool composing = false;
    std::vector<bool> writes;
    TextCompositionObserver::Binding binding() {
        return {[this] { return composing; },
                [this](bool value) {
                    composing = value;
                    writes.push_back(value);
                }};
    }
};

struct ObserverCase {
    const char* what;
    std::vector<Input> inputs;
    bool composing;
    std::vector<bool> writes;
};

TEST(TextCompositionObserverTest, FollowsThePreeditOfItsField) {
    const ObserverCase cases[] = {
        {"typing pinyin composes", {Input::Preedit}, true, {true}},
        {"choosing a candidate ends it", {Input::Preedit, Input::Commit}, false, {true, false}},
        {"an empty preedit ends it", {Input::Preedit, Input::EmptyPreedit}, false, {true, false}},
        {"a commit with the next syllable goes on", {Input::Preedit, Input::CommitThenPreedit}, true, {true}},
        {"the same value is not written again",
         {Input::Preedit, Input::Preedit, Input::Turn, Input::Preedit},
         true,
         {true}},
        {"losing focus ends it", {Input::Preedit, Input::FocusOut}, false, {true, false}},
        {"losing focus before the re-check", {Input::Preedit, Input::FocusOut, Input::Turn}, false, {true, false}},
        {"plain typing never composes", {Input::Commit, Input::Turn, Input::Commit}, false, {}},
    };
    for (const ObserverCase& c : cases) {
        QLineEdit field;
        Screen screen;
        TextCompositionObserver observer(field, screen.binding());
        for (const Input input : c.inputs) send(field, input);
        send(field, Input::Turn);
        EXPECT_EQ(screen.composing, c.composing) << c.what;
        EXPECT_EQ(screen.writes, c.writes) << c.what;
    }
}

TEST(TextCompositionObserverTest, WatchesOnlyItsOwnField) {
    QLineEdit field;
    QLineEdit other;
    Screen screen;
    TextCompositionObserver observer(field, screen.binding());
    send(other, Input::Preedit);
    send(other, Input::Turn);
    EXPECT_TRUE(screen.writes.empty());
}

TEST(TextCompositionObserverTest, WritesToTheLatestBinding) {
    QLineEdit field;
    Screen first;
    Screen second;
    TextCompositionObserver observer(field, first.binding());
    observer.setBinding(second.binding());
    send(field, Input::Preedit);
    EXPECT_TRUE(first.writes.empty());
    EXPECT_EQ(second.writes, std::vector<bool>{true});
}

TEST(TextCompositionObserverTest, OutlivesItsFieldAndIgnoresPendingReChecks) {
    auto field = std::make_unique<QLineEdit>();
    Screen screen;
    TextCompositionObserver observer(*field, screen.binding());
    send(*field, Input::Preedit);
    field.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.writes, std::vector<bool>{true});
}

}  // namespace
}  // namespace qiv
