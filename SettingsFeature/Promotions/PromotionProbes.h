#pragma once

namespace qiv {

// What the promotions ask of the desktop before they show: whether the
// application is in front and whether the user is typing. The main window's
// visibility comes from the shell's modal host. Main thread.
class PromotionProbes {
public:
    virtual ~PromotionProbes() = default;
    virtual bool isApplicationActive() const = 0;
    virtual bool isUserTyping() const = 0;
};

}  // namespace qiv
