#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rentora {

// Colours as the screens name them: system colours have the high bit set,
// the rest are 0x00BBGGRR.
namespace colour {
constexpr std::uint32_t scrollbar = 0x80000000;
constexpr std::uint32_t menu = 0x80000004;
constexpr std::uint32_t window = 0x80000005;
constexpr std::uint32_t windowtext = 0x80000008;
constexpr std::uint32_t inactiveborder = 0x8000000B;
constexpr std::uint32_t buttonface = 0x8000000F;
constexpr std::uint32_t tooltip = 0x80000018;
constexpr std::uint32_t white = 0x00FFFFFF;
constexpr std::uint32_t black = 0x00000000;
constexpr std::uint32_t blue = 0x00FF0000;
}  // namespace colour

// The state of one control as a screen's logic sees it; the view copies it
// to and from the widget.
struct control {
    std::string text;
    bool visible = true;
    bool locked = false;  // read-only
    std::uint32_t back = colour::window;
};

struct listcontrol : control {
    std::vector<std::string> items;
    int selected = -1;
};

// A typed character, for the screens whose fields take digits only.
// Refuses everything but "0" to "9", Backspace and Enter included.
bool isdigitkey(char32_t key);

}  // namespace rentora
