#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextInputState.h"
#include "DesignKit/Tokens/QivColors.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtGui/QInputMethodEvent>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A stand-in carrying the web engine's class name: the typing rule knows web
// views by it, and the views link no web engine.
class QWebEngineView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

namespace qiv {
namespace {

// A child that answers whether an editable element of the page has the keyboard.
class PageKeyboard : public QWidget {
public:
    using QWidget::QWidget;
    bool editable = false;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        return query == Qt::ImEnabled ? QVariant(editable) : QWidget::inputMethodQuery(query);
    }
};

void browserTextFieldSettle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void compose(QWidget* field, const QString& preedit) {
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(field, &event);
}

void commit(QWidget* field, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

// A window with the field and a button after it, recording every call; the
// answers of the key callbacks are set per test.
struct FieldHost {
    QWidget window;
    BrowserTextField* field;
    QPushButton* next;
    std::vector<std::string> calls;
    bool answer = true;

    explicit FieldHost(int focusSerial = 0) {
        auto* row = new QHBoxLayout(&window);
        field = new BrowserTextField(QStringLiteral("地址和搜索栏"), focusSerial);
        next = new QPushButton(QStringLiteral("下一个"));
        next->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(field);
        row->addWidget(next);
        window.resize(420, 60);
        BrowserTextFieldActions actions;
        actions.onChange = [this](const QString& text) { calls.push_back("change " + text.toStdString()); };
        actions.onSubmit = [this](BrowserTextFieldActions::SubmitKeys keys) {
            calls.push_back(std::string("submit") + (keys.shift ? " shift" : "") + (keys.alt ? " alt" : ""));
        };
        actions.onMove = [this](int step) {
            calls.push_back("move " + std::to_string(step));
            return answer;
        };
        actions.onTab = [this] {
            calls.push_back("tab");
            return answer;
        };
        actions.onEscape = [this] {
            calls.push_back("escape");
            return answer;
        };
        actions.onDeleteForward = [this] {
            calls.push_back("delete");
            return answer;
        };
        actions.onFocusChange = [this](bool focused) { calls.push_back(focused ? "focus" : "blur"); };
        field->setActions(std::move(actions));
    }

    void show() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

using Calls = std::vector<std::string>;

TEST(BrowserTextFieldTest, EditsGoOutAndTheirEchoLeavesTheCaretAlone) {
    FieldHost host;
    host.show();
    host.field->setFocus();
    host.take();
    QTest::keyClicks(host.field, "ab");
    EXPECT_EQ(host.take(), (Calls{"change a", "change ab"}));
    host.field->setCursorPosition(1);
    host.field->showText(QStringLiteral("ab"));
    EXPECT_EQ(host.field->cursorPosition(), 1);
    // A completed suggestion replaces the whole text, and is no edit of the user's.
    host.field->showText(QStringLiteral("abc.example"));
    EXPECT_EQ(host.field->text(), "abc.example");
    EXPECT_EQ(host.take(), Calls{});
}

TEST(BrowserTextFieldTest, TheKeyCommandsAndWhatTheFieldDoesWhenTheyAreNotUsed) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool answer;
        Calls calls;
        const char* textAfter;  // from "abc" with the caret after "a"
    } rows[] = {
        {Qt::Key_Up, {}, true, {"move -1"}, "abc"},
        {Qt::Key_Down, {}, true, {"move 1"}, "abc"},
        {Qt::Key_Delete, {}, true, {"delete"}, "abc"},
        {Qt::Key_Delete, {}, false, {"delete", "change ac"}, "ac"},
        {Qt::Key_Escape, {}, true, {"escape"}, "abc"},
        {Qt::Key_Escape, {}, false, {"escape"}, "abc"},
        {Qt::Key_Tab, {}, true, {"tab"}, "abc"},
        {Qt::Key_Return, {}, false, {"submit"}, "abc"},
        {Qt::Key_Enter, Qt::KeypadModifier, false, {"submit"}, "abc"},
        {Qt::Key_Return, Qt::ShiftModifier, false, {"submit shift"}, "abc"},
        {Qt::Key_Return, Qt::AltModifier, false, {"submit alt"}, "abc"},
    };
    for (const auto& row : rows) {
        FieldHost host;
        host.show();
        host.field->setFocus();
        host.field->showText(QStringLiteral("abc"));
        host.field->setCursorPosition(1);
        host.answer = row.answer;
        host.take();
        QTest::keyClick(host.field, row.key, row.modifiers);
        EXPECT_EQ(host.take(), row.calls) << row.calls.front() << " " << row.answer;
        EXPECT_EQ(host.field->text().toStdString(), row.textAfter) << row.calls.front() << " " << row.answer;
        EXPECT_TRUE(host.field->hasFocus()) << row.calls.front();
    }
}

TEST(BrowserTextFieldTest, TabNotUsedMovesTheFocusOnAndEndsEditing) {
    FieldHost host;
    host.show();
    host.next->setFocus();
    host.take();
    QTest::mouseClick(host.field, Qt::LeftButton);
    EXPECT_EQ(host.take(), Calls{"focus"});
    host.answer = false;
    QTest::keyClick(host.field, Qt::Key_Tab);
    EXPECT_EQ(host.take(), (Calls{"tab", "blur"}));
    EXPECT_TRUE(host.next->hasFocus());
}

TEST(BrowserTextFieldTest, WhileAnInputMethodComposesNoKeySubmitsOrMoves) {
    FieldHost host;
    host.show();
    host.field->setFocus();
    host.take();
    compose(host.field, QStringLiteral("ni"));
    browserTextFieldSettle();
    ASSERT_TRUE(host.field->isComposing());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Up, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Delete}) {
        QTest::keyClick(host.field, key);
    }
    EXPECT_EQ(host.take(), Calls{});
    EXPECT_TRUE(host.field->hasFocus());
    commit(host.field, QStringLiteral("你"));
    browserTextFieldSettle();
    EXPECT_FALSE(host.field->isComposing());
    QTest::keyClick(host.field, Qt::Key_Return);
    EXPECT_EQ(host.take(), (Calls{"change 你", "submit"}));
}

TEST(BrowserTextFieldTest, AFocusRequestActsOncePerNewNonZeroSerial) {
    FieldHost host;
    host.show();
    host.next->setFocus();
    browserTextFieldSettle();
    host.field->showText(QStringLiteral("example.com"));
    // Each step: the serial given, then whether the field took the focus.
    const struct {
        int serial;
        bool takes;
    } steps[] = {{0, false}, {3, true}, {3, false}, {4, true}, {0, false}, {4, true}};
    for (const auto& step : steps) {
        host.next->setFocus();
        browserTextFieldSettle();
        host.field->setFocusSerial(step.serial);
        browserTextFieldSettle();
        EXPECT_EQ(host.field->hasFocus(), step.takes) << step.serial;
        if (step.takes) EXPECT_EQ(host.field->selectedText(), "example.com") << step.serial;
    }
}

TEST(BrowserTextFieldTest, ARequestForAFieldOffScreenIsUsedUp) {
    FieldHost host;
    host.show();
    host.next->setFocus();
    host.field->hide();
    host.field->setFocusSerial(7);
    browserTextFieldSettle();
    host.field->show();
    host.field->setFocusSerial(7);
    browserTextFieldSettle();
    EXPECT_FALSE(host.field->hasFocus());
    host.field->setFocusSerial(8);
    browserTextFieldSettle();
    EXPECT_TRUE(host.field->hasFocus());
}

TEST(BrowserTextFieldTest, AFieldMadeWithASerialWaitsForANewOne) {
    FieldHost host(5);
    host.show();
    host.next->setFocus();
    host.field->setFocusSerial(5);
    browserTextFieldSettle();
    EXPECT_FALSE(host.field->hasFocus());
    host.field->setFocusSerial(6);
    browserTextFieldSettle();
    EXPECT_TRUE(host.field->hasFocus());
}

TEST(BrowserTextFieldTest, APlaceholderInTheRegularWeightAndTheLook) {
    FieldHost host;
    // Unstyled, the text is readable: the primary text colour, not a clear one.
    EXPECT_EQ(host.field->palette().color(QPalette::Text), QivColors::Text::primary.color());
    host.field->setLook({15, QivFontWeight::Bold, QivColors::Text::primary, QivColors::Text::tertiary});
    host.field->setPlaceholder(QStringLiteral("搜索或输入网址"));
    EXPECT_EQ(host.field->font().weight(), QFont::Bold);
    EXPECT_EQ(host.field->placeholderFont().weight(), QFont::Normal);
    EXPECT_EQ(host.field->placeholderFont().pixelSize(), 15);
    const QImage grab = showAndGrab(host.window, QStringLiteral("browser-text-field-placeholder"));
    ASSERT_FALSE(grab.isNull());
    // Some pixel of the field is in the placeholder's colour.
    const QImage field = host.field->grab().toImage();
    bool found = false;
    for (int y = 0; y < field.height() && !found; ++y) {
        for (int x = 0; x < field.width() && !found; ++x) {
            const QColor c = field.pixelColor(x, y);
            found = qAbs(c.red() - 0x94) < 12 && qAbs(c.green() - 0xA3) < 12 && qAbs(c.blue() - 0xB8) < 12;
        }
    }
    EXPECT_TRUE(found);
}

TEST(BrowserTextInputStateTest, WhoCountsAsTyping) {
    QWidget window;
    auto* editable = new QLineEdit(&window);
    auto* readOnly = new QLineEdit(&window);
    readOnly->setReadOnly(true);
    auto* text = new QTextEdit(&window);
    auto* readOnlyText = new QTextEdit(&window);
    readOnlyText->setReadOnly(true);
    auto* button = new QPushButton(&window);
    auto* web = new QWebEngineView(&window);
    auto* page = new PageKeyboard(web);
    web->setFocusProxy(page);
    auto* other = new PageKeyboard(&window);
    other->editable = true;
    const struct {
        const char* name;
        const QWidget* focus;
        bool pageEditable;
        bool typing;
        bool webContent;
    } rows[] = {
        {"nothing", nullptr, false, false, false},
        {"line edit", editable, false, true, false},
        {"read-only line edit", readOnly, false, false, false},
        {"text edit", text, false, true, false},
        {"read-only text edit", readOnlyText, false, false, false},
        {"button", button, false, false, false},
        {"web view, nothing editable", page, false, false, false},
        {"web view, editable element", page, true, true, true},
        {"the view itself, editable element", web, true, true, true},
        {"input method elsewhere", other, false, false, false},
    };
    for (const auto& row : rows) {
        page->editable = row.pageEditable;
        EXPECT_EQ(BrowserTextInputState::isTyping(row.focus), row.typing) << row.name;
        EXPECT_EQ(BrowserTextInputState::isEditingWebContent(row.focus), row.webContent) << row.name;
    }
}

}  // namespace
}  // namespace qiv

#include "BrowserTextFieldTests.moc"
#include "TestSupport/Patience.h"
