#pragma once

#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtWidgets/QLabel>

namespace qiv {

// A one-line text that first shrinks its font, down to `minimumScale` of its
// size, to fit its width, and only then ends in "…"; text() keeps the whole.
class AccountShrinkingLabel : public QLabel {
    Q_OBJECT

public:
    struct Fit {
        QFont font;
        QString text;
    };

    AccountShrinkingLabel(const QString& text, double minimumScale, QWidget* parent = nullptr);

    // What is drawn in `width`: the font (never below the scale) and the text.
    static Fit fit(const QFont& font, const QString& text, int width, double minimumScale);
    Fit shown() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double minimumScale_;
};

}  // namespace qiv
