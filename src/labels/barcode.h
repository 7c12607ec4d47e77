#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rentora {

// One dark bar of a barcode, in modules (the narrowest bar's width) from the
// symbol's left edge.
struct bar {
    double x = 0;
    double width = 0;
};

// A Code 128 symbol as bars, without quiet zones or text: its user draws it
// at whatever size the label leaves.
struct barcode {
    std::vector<bar> bars;
    double modules = 0;  // the symbol's width
};

// The Code 128 symbol of `text` (UTF-8), made by libzint; nothing when the
// text is empty or holds a character that Code 128 cannot carry (anything
// beyond Latin-1, such as Chinese).
std::optional<barcode> code128(const std::string& text);

}  // namespace rentora
