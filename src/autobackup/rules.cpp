#include "autobackup/rules.h"

#include <stdexcept>
#include <system_error>

namespace rentora {

namespace fs = std::filesystem;

std::string backup_folder_problem(const std::string& folder, const fs::path& program) {
    for (char c : folder) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "备份文件夹的名字中不能有控制字符";
    }
    if (!folder.empty() && (folder.front() == ' ' || folder.back() == ' '))
        return "备份文件夹的名字不能以空格开头或结尾";
    // A folder relative to wherever the program happens to run (under cron,
    // the home folder) is no folder the shop chose.
    const fs::path p(folder);
    if (folder.empty() || !p.is_absolute()) return "请选择备份文件夹的完整路径";
    for (const auto& part : p) {
        if (part == "." || part == "..") return "备份文件夹的路径中不能有“.”或“..”";
    }
    // The same folder however it is written: a link to it, a separator at its end.
    std::error_code ec;
    const bool same = fs::exists(p, ec) ? fs::equivalent(p, program, ec)
                                        : fs::weakly_canonical(p, ec) == fs::weakly_canonical(program, ec);
    if (same) return "备份文件夹不能是程序本身的文件夹";
    return {};
}

std::string keep_problem(const std::string& text, int* keep) {
    std::size_t used = 0;
    int n = 0;
    try {
        n = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || used != text.size() || n < 1 || n > backupsettings::mostkept)
        return "保留的份数应是 1 到 " + std::to_string(backupsettings::mostkept) + " 之间的整数";
    if (keep) *keep = n;
    return {};
}

std::string backup_settings_problem(const backupsettings& s, const fs::path& program) {
    if (!s.fault.empty()) return s.fault;
    if (const std::string why = backup_folder_problem(s.folder, program); !why.empty())
        return why + "（" + s.folder + "）";
    return keep_problem(std::to_string(s.keep));
}

}  // namespace rentora
