/*
 * Paints finished label and slip layouts on any paged Qt device, converting their millimetres to
 * device units. Each drawing function sets the page size, starts a painter, builds the converter
 * from the device's resolution and then draws. The PDF functions only create a writer and pass it
 * to the same drawing code, so paper and PDF share one layout. Positions come from the layout;
 * only the type size of label texts is decided here.
 */
#include "printing/draw.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "printing/fonts.h"

namespace rentora::printing {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Millimetres on the device, which may print at any resolution.
class mm {
public:
    // There are 25.4 mm to an inch, so at 600 dpi one millimetre is about 23.6 units. The axes are
    // kept apart because a device may differ between them.
    explicit mm(const QPaintDevice& d) : perx_(d.logicalDpiX() / 25.4), pery_(d.logicalDpiY() / 25.4) {}
    QRectF rect(double x, double y, double w, double h) const { return {x * perx_, y * pery_, w * perx_, h * pery_}; }
    QRectF rect(const mmrect& r) const { return rect(r.x, r.y, r.width, r.height); }

private:
    double perx_, pery_;
};

void setpage(QPagedPaintDevice& out, double width, double height) {
    // A page size is given upright; a label wider than tall is the same page turned.
    const QPageSize size(QSizeF(std::min(width, height), std::max(width, height)), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    // A 50 × 30 mm label becomes a 30 × 50 page in landscape. Zero margins put the origin at the
    // paper's corner, where the layout measures from. Callers do this before starting the painter,
    // so that the first page has the right size.
    out.setPageLayout(QPageLayout(size, width > height ? QPageLayout::Landscape : QPageLayout::Portrait,
                                  QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

// The largest type up to `points` in which `text` fits the box in at most two
// lines, so that a long name is smaller rather than cut.
QFont fitted(const QString& text, const QRectF& box, double points, const QPaintDevice& d) {
    QFont f = chinesefont(points);
    for (double p = points; p > 4; p -= 0.5) {
        f.setPointSizeF(p);
        // Measured against the target device, since metrics for the screen would not match its
        // resolution.
        const QFontMetricsF fm(f, &d);
        const QRectF need = fm.boundingRect(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
        // The box's height sets the limit, not a count of lines. If nothing fits, the last size
        // tried stays: 4.5 when starting from 8 or 10.
        if (need.height() <= box.height() && need.width() <= box.width()) break;
    }
    return f;
}

void drawlabel(QPainter& p, const mm& at, const placedlabel& l) {
    // Recovers the module width that the layout chose: 45 mm of bars over 90 modules gives 0.5 mm.
    // code128 returns no symbol without a positive width, so the divisor is not zero.
    const double module = l.barsbox.width / l.bars.modules;
    // An outline would widen the bars and narrow the gaps between them, so they are filled without
    // a pen.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const auto& b : l.bars.bars)
        p.drawRect(at.rect(l.barsbox.x + b.x * module, l.barsbox.y, b.width * module, l.barsbox.height));
    // Text is drawn with the pen, so it has to come back before the number and name.
    p.setPen(Qt::black);
    const QRectF code = at.rect(l.codebox);
    p.setFont(fitted(qs(l.code), code, 8, *p.device()));
    p.drawText(code, Qt::AlignHCenter | Qt::AlignVCenter, qs(l.code));
    const QRectF caption = at.rect(l.captionbox);
    p.setFont(fitted(qs(l.caption), caption, 10, *p.device()));
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, qs(l.caption));
}

}  // namespace

bool drawlabels(QPagedPaintDevice& out, const labelsheet& sheet) {
    setpage(out, sheet.pagewidth, sheet.pageheight);
    QPainter p;
    if (!p.begin(&out)) return false;
    const mm at(out);
    for (std::size_t i = 0; i < sheet.pages.size(); ++i) {
        // The painter starts on the first page already, so a new one is asked for only from the
        // second onwards.
        if (i > 0 && !out.newPage()) return false;
        for (const auto& l : sheet.pages[i].labels) drawlabel(p, at, l);
    }
    return p.end();
}

bool drawslip(QPagedPaintDevice& out, const sliplayout& slip) {
    setpage(out, slip.width, slip.height);
    QPainter p;
    if (!p.begin(&out)) return false;
    const mm at(out);
    // A slip is a single page, and its type sizes are used as given, without the shrinking that
    // labels get.
    for (const auto& l : slip.lines) {
        QFont f = chinesefont(l.points);
        f.setBold(l.bold);
        p.setFont(f);
        p.drawText(at.rect(l.x, l.y, l.width, l.height),
                   (l.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, qs(l.text));
    }
    return p.end();
}

namespace {

// A PDF at a resolution fine enough for the narrowest bars.
template <class F>
bool topdf(const std::string& file, const QString& title, F draw) {
    QPdfWriter pdf(qs(file));
    // Must come before draw, which reads the resolution for positions and type. At 600 dpi the
    // narrowest module the layout allows, 0.19 mm, is about 4.5 dots wide.
    pdf.setResolution(600);
    pdf.setTitle(title);
    pdf.setCreator("Rentora");
    return draw(pdf);
}

}  // namespace

bool labelspdf(const std::string& file, const labelsheet& sheet) {
    // The lambda runs before topdf returns, so capturing the sheet by reference is enough.
    return topdf(file, "条码标签", [&](QPagedPaintDevice& d) { return drawlabels(d, sheet); });
}

bool slippdf(const std::string& file, const sliplayout& slip) {
    return topdf(file, "小票", [&](QPagedPaintDevice& d) { return drawslip(d, slip); });
}

}  // namespace rentora::printing
