#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "counter/counter.h"

namespace rentora {

enum class slippaper { mm58, mm80, a4 };

// The [slip] section of rentora.ini:
//   shop=     the shop's name at the head of every slip
//   paper=    58, 80 (the width of a receipt printer's roll, mm) or A4
//   printer=  the printer's name; the system's default printer when empty
//   pdf=      a PDF file that slips are written to instead of a printer
//   print=    1 when a slip is printed after each action (打印小票)
struct slipsettings {
    std::string shop = "光盘租售店";
    slippaper paper = slippaper::mm80;
    std::string printer;
    std::string pdf;
    bool print = false;
    // Why the section names no paper, in words; empty when it does.
    std::string fault;
};

slipsettings readslipsettings(const std::filesystem::path& folder);

// One line of a slip, placed in mm from the paper's top left corner.
struct slipline {
    double x = 0, y = 0, width = 0, height = 0;
    double points = 9;
    bool bold = false;
    bool centred = false;
    std::string text;
    bool operator==(const slipline&) const = default;
};

// A slip laid out once: the printer and the PDF draw these same lines.
struct sliplayout {
    double width = 0, height = 0;  // the page, mm
    std::vector<slipline> lines;
    bool operator==(const sliplayout&) const = default;
};

// The slip of one action: the shop, the date and time, the administrator, the
// film, the member, the price, and the day the disc was lent.
sliplayout layoutslip(const counterdone& done, const slipsettings& s);

// `text` cut into lines that fit `width` mm in type of `points`, a Chinese
// character taken as one em wide and any other as two thirds of one, which
// no font of the slip exceeds.
std::vector<std::string> wrap(const std::string& text, double width, double points);

}  // namespace rentora
