/*
 * Draws values as a bar chart with a scale and labels. setbars() stores the bars and asks for a
 * repaint; paintEvent() then clears the widget and calls drawbars(), which uses nothing of the
 * widget and so can paint on another device. drawbars() gets its step from scalestep() and lays
 * out the scale, the bars and the labels from it.
 */
#include "ui/barchart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace rentora::ui {

namespace {

// A round step for the scale: 1, 2 or 5 times a power of ten, about four to a chart.
long long scalestep(long long top) {
    if (top <= 0) return 1;
    const double raw = static_cast<double>(top) / 4.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        // For a top of 870, raw is 217.5 and power is 100; 100 and 200 fall short, so the step is
        // 500. For a top of 1 the pick is 0.5, which the cast turns into 0; the lower bound of 1
        // keeps the scale loop moving and the division by the step valid.
        if (m * power >= raw) return std::max(1LL, static_cast<long long>(m * power));
    }
    return static_cast<long long>(10 * power);
}

}  // namespace

barchart::barchart(QWidget* parent) : QWidget(parent) {
    setObjectName("Chart1");
    setAccessibleName("营业收入图");
    setMinimumHeight(140);
}

void barchart::setbars(std::vector<reportbar> bars) {
    bars_ = std::move(bars);
    update();
}

void barchart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    drawbars(p, QRectF(rect()).adjusted(4, 4, -4, -4), bars_);
}

void barchart::drawbars(QPainter& p, const QRectF& area, const std::vector<reportbar>& bars) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Measured for the painter's own device, so that the margins also fit the text at a printer's
    // resolution.
    const QFontMetricsF fm(p.font(), p.device());
    long long top = 0;
    for (const auto& b : bars) top = std::max(top, b.value);
    const long long step = scalestep(top);
    // Rounds the top up to a whole step: 870 with a step of 500 gives 1000. With no value above
    // zero it is still one step, so it can be divided by.
    const long long ceiling = std::max(step, (top + step - 1) / step * step);
    const double left = area.left() + fm.horizontalAdvance(QString::number(ceiling)) + 6;
    const double bottom = area.bottom() - fm.height() - 4;
    const QRectF plot(QPointF(left, area.top() + fm.height() / 2), QPointF(area.right(), bottom));
    const QColor ink = p.pen().color();

    // The scale: a line for each step, its value to the left.
    for (long long v = 0; v <= ceiling; v += step) {
        const double y = plot.bottom() - plot.height() * static_cast<double>(v) / static_cast<double>(ceiling);
        p.setPen(QPen(QColor(200, 200, 200), 0));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(ink);
        p.drawText(QRectF(area.left(), y - fm.height() / 2, left - area.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    if (bars.empty()) {
        p.restore();
        return;
    }
    const double slot = plot.width() / static_cast<double>(bars.size());
    // Labels only as often as they fit side by side.
    const double labelwidth = fm.horizontalAdvance(QString::fromStdString(bars.front().label)) + 6;
    // With labels 50 wide and slots of 20, every third bar is labelled. The first label's width
    // stands for all.
    const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(labelwidth / slot)));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // A negative value gets a bar of no height.
        const double h =
            plot.height() * static_cast<double>(std::max(0LL, bars[i].value)) / static_cast<double>(ceiling);
        const QRectF bar(plot.left() + slot * static_cast<double>(i) + slot * 0.15, plot.bottom() - h, slot * 0.7, h);
        p.fillRect(bar, QColor(70, 120, 190));
        if (i % every == 0) {
            p.drawText(QRectF(plot.left() + slot * static_cast<double>(i) - labelwidth / 2 + slot / 2, bottom + 2,
                              labelwidth, fm.height()),
                       Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(bars[i].label));
        }
    }
    p.restore();
}

}  // namespace rentora::ui
