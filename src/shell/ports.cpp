#include "shell/ports.h"

#include <ctime>

namespace rentora {

std::string clockport::stamp() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char out[32];
    std::strftime(out, sizeof out, "%Y%m%d-%H%M%S", &local);
    return out;
}

}  // namespace rentora
