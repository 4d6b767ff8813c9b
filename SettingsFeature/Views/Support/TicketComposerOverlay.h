#pragma once

#include "SettingsFeature/Views/Kit/PlaceholderTextField.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"
#include "SettingsFeature/Views/Kit/SettingsTextField.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>

#include <cstddef>
#include <functional>

namespace qiv {

class TicketComposerModel;

// The ticket description's box: a plain multi-line editor in the 14-point
// system font, 8 in from the edges of a 140-high rounded rectangle on the page
// colour, with the placeholder over its top-leading corner while the text is
// empty and no input method is composing; the placeholder takes no clicks.
// Every edit by the user reaches `onEdited`; setText() shows the owner's text
// and keeps the caret where it was, as far as the new text reaches.
class TicketDescriptionEditor : public QWidget {
    Q_OBJECT

public:
    TicketDescriptionEditor(const QString& placeholder, std::function<void(const QString&)> onEdited,
                            QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }
    QLabel* placeholder() const { return placeholder_; }
    QString text() const;
    void setText(const QString& text);
    bool showsPlaceholder() const;

    static constexpr int boxHeight = 140;
    static constexpr int inset = 8;
    static constexpr double radius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPlainTextEdit* editor_;
    QLabel* placeholder_;
    std::function<void(const QString&)> onEdited_;
    bool applying_ = false;
    bool composing_ = false;
};

// The ticket form over its host while the model has a draft, absent
// otherwise: "提交问题" with the title field and its counter for a new ticket,
// "追加消息" without them for a message to an existing one; the description
// with its counter, the error line while there is one, "取消" and
// "提交"/"提交中…". Counters count Unicode scalars. Follows the model; the
// model must outlive it. Main thread.
class TicketComposerOverlay : public QObject {
    Q_OBJECT

public:
    TicketComposerOverlay(TicketComposerModel& model, QWidget& host);
    ~TicketComposerOverlay() override;

    // The dialog while a draft is open, else null.
    SettingsModal* dialog() const { return dialog_; }
    ModalHeader* header() const { return header_; }
    // The title field and its counter for a new ticket, else null.
    SettingsTextField* titleField() const { return titleField_; }
    QLabel* titleCounter() const { return titleCounter_; }
    TicketDescriptionEditor* description() const { return description_; }
    QLabel* textCounter() const { return textCounter_; }
    ModalActions* actions() const { return actions_; }
    // The error line, shown only while the composer has an error.
    QLabel* error() const { return error_; }

    // "12/100": the value's Unicode scalars and the bound.
    static QString counterText(const QString& value, std::size_t bound);

    static constexpr int formTop = 16;
    static constexpr int formSpacing = 10;

private:
    void follow();
    void build(bool appending);
    void returnFocus();

    TicketComposerModel& model_;
    QWidget& host_;
    QPointer<SettingsModal> dialog_;
    bool appending_ = false;
    QPointer<ModalHeader> header_;
    QPointer<SettingsTextField> titleField_;
    QPointer<QLabel> titleCounter_;
    QPointer<TicketDescriptionEditor> description_;
    QPointer<QLabel> textCounter_;
    QPointer<QLabel> error_;
    QPointer<ModalActions> actions_;
    // Inside the host when the dialog opened; the focus returns there on close.
    QPointer<QWidget> focusBefore_;
    bool focusWasInside_ = false;
};

}  // namespace qiv
