#pragma once

#include <array>

#include "shell/controls.h"

namespace rentora {

// The controls of the basic-data screen `setff` as its logic sees them.
struct setffform {
    // Combo1(0) to Combo1(2): genres, formats, languages. `text` is the edit
    // line above each list, `items` the list, `selected` its selected entry.
    std::array<listcontrol, 3> Combo1;
    std::array<control, 2> Text1;  // purchase price, rental price
    control qd{"       确定"};
};

}  // namespace rentora
