#pragma once

#include <QWidget>
#include <vector>

#include "reports/reports.h"

class QPainter;

namespace rentora::ui {

// The takings as bars, drawn with QPainter: on the screen by this widget, and
// on paper by drawbars() itself.
class barchart : public QWidget {
public:
    explicit barchart(QWidget* parent = nullptr);
    void setbars(std::vector<reportbar> bars);
    const std::vector<reportbar>& bars() const { return bars_; }

    // Bars of `bars` in `area`, with a scale on the left and labels below.
    static void drawbars(QPainter& p, const QRectF& area, const std::vector<reportbar>& bars);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::vector<reportbar> bars_;
};

}  // namespace rentora::ui
