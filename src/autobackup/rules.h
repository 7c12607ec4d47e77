#pragma once

#include <filesystem>
#include <string>

#include "data/settings.h"

namespace rentora {

// The rules a backup folder and a count of copies keep, wherever they are
// given: the screen of the automatic backup, the tool's --to, [backup] in
// rentora.ini. Each says what is wrong in Chinese, without the screen's
// "！！！"; empty when it is fine.

// An absolute path without control characters, blanks at its ends or "." and
// ".." in it, that is not the program's own folder (a copy there dies with
// the same disc). Whether it is there is for the copy to find out.
std::string backup_folder_problem(const std::string& folder, const std::filesystem::path& program);
// A whole number from 1 to backupsettings::mostkept, as typed; `keep` receives it.
std::string keep_problem(const std::string& text, int* keep = nullptr);
// Both, and what [backup] holds that cannot be read as it stands.
std::string backup_settings_problem(const backupsettings& s, const std::filesystem::path& program);

}  // namespace rentora
