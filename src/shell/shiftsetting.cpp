/*
 * Reads and writes one on/off switch in the settings of a folder: only the exact value "1" means
 * on, and a missing section or key means off.
 */
#include "shell/shiftsetting.h"

#include "data/settings.h"

namespace rentora {

bool cashup_enabled(const std::filesystem::path& folder) {
    const auto section = read_section(folder, "shift");
    if (!section) return false;
    for (const auto& [key, value] : *section) {
        if (key == "cashup") return value == "1";
    }
    return false;
}

void set_cashup_enabled(const std::filesystem::path& folder, bool on, diskio& io) {
    write_setting(folder, "shift", "cashup", on ? "1" : "0", io);
}

}  // namespace rentora
