#pragma once

#include <QtWidgets/QLabel>

namespace qiv {

// Interim toast until the kit's is in: the text on a dark capsule.
class VPNToast : public QLabel {
    Q_OBJECT

public:
    explicit VPNToast(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qiv
