#include "shell/ports.h"

#include <ctime>

namespace rentora {

std::string localtime_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char out[64];
    return std::string(out, std::strftime(out, sizeof out, format, &local));
}

std::string clockport::stamp() const { return localtime_text("%Y%m%d-%H%M%S"); }

}  // namespace rentora
