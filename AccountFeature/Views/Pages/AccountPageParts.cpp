#include "AccountFeature/Views/Pages/AccountPageParts.h"

#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Pages/AccountPageLayout.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>


namespace qiv {

AccountPageScroll::AccountPageScroll(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
}

void AccountPageScroll::rerender() {
    stale_ = false;
    const int scrolled = verticalScrollBar()->value();
    // A field being typed into keeps its focus and cursor across the rebuild.
    QString focused;
    int cursor = -1;
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()); field && isAncestorOf(field)) {
        focused = field->objectName();
        cursor = field->cursorPosition();
    }
    QWidget* content = render();
    if (QWidget* old = takeWidget()) old->deleteLater();
    setWidget(content);
    // After setWidget, which turns the fill on: the page's colour shows through.
    content->setAutoFillBackground(false);
    verticalScrollBar()->setValue(scrolled);
    if (!focused.isEmpty()) {
        if (auto* field = content->findChild<QLineEdit*>(focused)) {
            field->setFocus();
            field->setCursorPosition(std::min<int>(cursor, int(field->text().size())));
        }
    }
}

void AccountPageScroll::requestRender() {
    if (!isVisible() && widget()) {
        stale_ = true;
        return;
    }
    // Building now would take the pressed control away before its release,
    // and the click would be lost; built after the release instead.
    if (pressInside_ && widget()) {
        stale_ = true;
        return;
    }
    rerender();
}

bool AccountPageScroll::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        if (target == this || isAncestorOf(target)) pressInside_ = true;
    } else if (type == QEvent::MouseButtonRelease && pressInside_ &&
               QGuiApplication::mouseButtons() == Qt::NoButton) {
        pressInside_ = false;
        // After the release is delivered: the click it makes runs first.
        if (stale_)
            QTimer::singleShot(0, this, [this] {
                if (stale_ && !pressInside_) requestRender();
            });
    }
    return QScrollArea::eventFilter(watched, event);
}

void AccountPageScroll::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    qApp->removeEventFilter(this);
    pressInside_ = false;
}

void AccountPageScroll::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Presses are watched only while the page is on screen.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    if (!stale_) return;
    stale_ = false;
    rerender();
}

QVBoxLayout* makeAccountPageColumn(QWidget& content) {
    auto* column = new QVBoxLayout(&content);
    column->setContentsMargins(AccountPageLayout::routerMargins.toMargins());
    column->setSpacing(int(AccountPageLayout::cardSpacing));
    QivCardSurface::hostShadows(content);
    return column;
}

AccountPageCard::AccountPageCard(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    QivCardSurface::attachShadow(*this, radius_, QivShadows::card());
}

void AccountPageCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QivCardSurface{radius_}.paintFill(painter, QRectF(rect()));
}

AccountButton* makeAccountPageLink(const QString& text, QivColorToken token, std::function<void()> action,
                                   QWidget* parent) {
    auto* link = new AccountButton(text + QStringLiteral(" ›"), AccountButtonStyle::link(token, QivTypography::labelMedium),
                                   parent);
    QObject::connect(link, &QAbstractButton::clicked, link, [action = std::move(action)] { action(); });
    return link;
}

}  // namespace qiv
