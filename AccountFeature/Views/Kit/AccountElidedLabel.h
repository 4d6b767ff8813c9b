#pragma once

#include <QtCore/QString>
#include <QtWidgets/QLabel>

namespace qiv {

// A one-line text cut by `mode` to the label's width, worked out again on
// each resize; text() keeps the whole and the size hint asks for all of it.
class AccountElidedLabel : public QLabel {
    Q_OBJECT

public:
    AccountElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    // What is drawn at the present width.
    const QString& shownText() const { return shown_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void elide();

    Qt::TextElideMode mode_;
    QString shown_;
};

}  // namespace qiv
