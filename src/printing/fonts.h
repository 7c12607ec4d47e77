#pragma once

#include <QFont>

namespace rentora::printing {

// A font that has the Chinese characters, so that a printout or a PDF carries
// them rather than boxes.
QFont chinesefont(double points);

}  // namespace rentora::printing
