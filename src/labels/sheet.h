#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "labels/barcode.h"

namespace rentora {

// What one label carries: the code its bars say, and the name under them.
struct labelitem {
    std::string code;
    std::string caption;
};

// Where labels are printed, from the [labels] section of rentora.ini:
//   paper=A4 (a sheet of columns × rows labels) or paper=roll (a label
//   printer: every label a page of its own, width × height mm);
//   columns=3, rows=8, margin=… and gap=… in mm for a sheet;
//   width=50, height=30 for a roll.
struct labelpaper {
    bool sheet = true;
    double pagewidth = 210, pageheight = 297;  // mm
    int columns = 3, rows = 8;
    double margin = 5, gap = 2;  // mm: around the sheet, and between labels
    double labelwidth = 0, labelheight = 0;

    // A sheet of A4, 3 × 8.
    static labelpaper a4(int columns = 3, int rows = 8, double margin = 5, double gap = 2);
    // A label printer's roll of labels of this size.
    static labelpaper roll(double width, double height);
};

// The paper the settings name; throws std::runtime_error, in words, for a
// setting that is no paper (a column count of none, a label too small to carry
// a code, a layout wider than its sheet).
labelpaper readlabelpaper(const std::filesystem::path& folder);

struct mmrect {
    double x = 0, y = 0, width = 0, height = 0;
};

// One label placed on its page: where the bars go (quiet zones left free
// around them), the number under them and the name under that, in mm.
struct placedlabel {
    mmrect box;
    barcode bars;
    mmrect barsbox;
    mmrect codebox;
    mmrect captionbox;
    std::string code;
    std::string caption;
};

struct labelpage {
    std::vector<placedlabel> labels;
};

// Every page of a print of labels, laid out once for the printer and the PDF.
struct labelsheet {
    double pagewidth = 0, pageheight = 0;  // mm
    std::vector<labelpage> pages;
    // The items whose code no barcode can carry, left out of the pages.
    std::vector<labelitem> refused;
    std::size_t count() const;
};

labelsheet layoutlabels(const labelpaper& paper, const std::vector<labelitem>& items);

}  // namespace rentora
