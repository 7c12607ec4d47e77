#pragma once

#include <optional>

#include "engine/server/serversettings.h"

namespace rentora::testing {

// When RENTORA_TEST_PGHOST names the socket folder of the throwaway server that
// ./test starts, a new empty database on it for one test; otherwise nothing.
std::optional<serversettings> fresh_server_database();

// The throwaway server's settings for its maintenance database.
std::optional<serversettings> test_server();

}  // namespace rentora::testing
