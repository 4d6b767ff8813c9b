#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QAbstractButton>

namespace qiv {

// One card of the profile page's entry grid: icon tile, title over a
// one-line detail, chevron; the whole card is the button.
class EntryCard : public QAbstractButton {
    Q_OBJECT

public:
    EntryCard(QString symbol, QivColorToken tint, QString title, QString detail, QWidget* parent = nullptr);
    const QString& detail() const { return detail_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QivColorToken tint_;
    QString detail_;
};

// A 34 round icon button on the profile header, with an unread dot on request.
class HeaderIconButton : public QAbstractButton {
    Q_OBJECT

public:
    HeaderIconButton(QString symbol, QString label, bool badge, QWidget* parent = nullptr);
    bool hasBadge() const { return badge_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    bool badge_;
};

// The header's e-mail entry: a translucent capsule 36 high with a light
// outline; drawn the same whether enabled or not.
class HeaderOutlineButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HeaderOutlineButton(QString text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qiv
