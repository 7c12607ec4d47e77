#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "shell/diskio.h"

namespace rentora {

// Reads `copy` back from the disc beside `source`, both through `io`, and
// tells whether they hold the same bytes: reading a fresh copy once costs
// about as much as writing it, far less than the engine's check of every page
// and index of it. The bytes compared so far go to `told`, which cancels with
// false. Nothing when either cannot be read or the reading was cancelled;
// errno says which (ECANCELED).
std::optional<bool> same_bytes(diskio& io, const std::filesystem::path& copy, const std::filesystem::path& source,
                               const std::function<bool(std::uint64_t done)>& told);

}  // namespace rentora
