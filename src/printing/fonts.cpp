/*
 * Takes the first installed family from a fixed list, falling back to Qt's default font, and sets
 * its size in points.
 */
#include "printing/fonts.h"

#include <QFontDatabase>

namespace rentora::printing {

QFont chinesefont(double points) {
    QFont f;
    for (const char* family : {"WenQuanYi Zen Hei", "Noto Sans CJK SC", "WenQuanYi Micro Hei", "AR PL UMing CN"}) {
        if (QFontDatabase::hasFamily(family)) {
            f = QFont(family);
            break;
        }
    }
    f.setPointSizeF(points);
    return f;
}

}  // namespace rentora::printing
