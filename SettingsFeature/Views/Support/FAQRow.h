#pragma once

#include "DomainKit/Operations/OperationsContent.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>

namespace qiv {

// One FAQ entry: the 45-high toggle row (the title, "›" closed or "⌄" open)
// under a divider, and while open the selectable answer below it.
class FAQRow : public QWidget {
    Q_OBJECT

public:
    FAQRow(const OperationsContent& faq, bool expanded, std::function<void()> toggle, QWidget* parent = nullptr);

    const OperationsContent& faq() const { return faq_; }
    bool expanded() const { return expanded_; }
    QAbstractButton* toggleButton() const { return toggle_; }

    static constexpr int toggleHeight = 45;
    static constexpr int answerExtraLeading = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OperationsContent faq_;
    bool expanded_;
    QAbstractButton* toggle_ = nullptr;
};

}  // namespace qiv
