#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QScrollArea;

namespace qiv {

// A rounded rectangle of one colour behind its children.
class AboutSurface : public QWidget {
    Q_OBJECT

public:
    AboutSurface(QivColorToken colour, double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QivColorToken colour_;
    double radius_;
};

// A whole-row button without chrome, with an optional divider along its top edge.
class AboutRowButton : public QAbstractButton {
    Q_OBJECT

public:
    AboutRowButton(int height, bool divider, QWidget* parent = nullptr);

    bool hasDivider() const { return divider_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int height_;
    bool divider_;
};

// "返回" behind a left chevron, as a brand link.
class AboutBackLink : public QAbstractButton {
    Q_OBJECT

public:
    explicit AboutBackLink(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Selectable text: wrapping, at its full height.
QLabel* makeAboutSelectableLabel(const QString& text, QWidget* parent, bool monospaced = false);
// A vertical scroll area showing `content` over the parent's background.
QScrollArea* makeAboutScrollArea(QWidget* content, bool indicators, QWidget* parent = nullptr);

}  // namespace qiv
