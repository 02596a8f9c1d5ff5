// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The dark canvas of the three signal lamps (green, yellow, red). It keeps the
// three ovals as items with a box and a fill colour, and lays them out again
// whenever it is resized.

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <array>

namespace zachs {

class LampCanvas : public QWidget {
    Q_OBJECT
public:
    struct Lamp {
        QString name;
        QRectF box;
        QColor fill;
    };

    explicit LampCanvas(QWidget* parent = nullptr);

    // Lays the lamps out for the current width; does nothing while the width is 0.
    void reposition_leds();
    void set_fill(int index, const QColor& color);
    const Lamp& lamp(int index) const { return lamps_[std::size_t(index)]; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void update_accessible();
    std::array<Lamp, 3> lamps_;
};

} // namespace zachs
