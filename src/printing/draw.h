#pragma once

#include <string>

#include "labels/sheet.h"
#include "slips/slip.h"

class QPagedPaintDevice;

namespace rentora::printing {

// Both draw on a printer or a PDF writer alike: the page is set to the
// layout's size with no margins, and everything is placed in mm as laid out.
// False when the device cannot be started.
bool drawlabels(QPagedPaintDevice& out, const labelsheet& sheet);
bool drawslip(QPagedPaintDevice& out, const sliplayout& slip);

// The same into a PDF file, replacing it.
bool labelspdf(const std::string& file, const labelsheet& sheet);
bool slippdf(const std::string& file, const sliplayout& slip);

}  // namespace rentora::printing
