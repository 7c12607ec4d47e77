#pragma once

#include <filesystem>

#include "data/diskio.h"

namespace rentora {

// `[shift] cashup=1` of rentora.ini: the leaving account counts its cash at
// each change of shift and at the exit. Off when missing.
bool cashup_enabled(const std::filesystem::path& folder);
void set_cashup_enabled(const std::filesystem::path& folder, bool on, diskio& io = diskio::system());

}  // namespace rentora
