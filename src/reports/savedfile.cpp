#include "reports/savedfile.h"

#include "base/syswords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace rentora {

namespace fs = std::filesystem;

bool nametaken(const fs::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0;
}

std::string unfit_target(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    const char* what = S_ISLNK(st.st_mode)                          ? "符号链接"
                       : S_ISDIR(st.st_mode)                        ? "文件夹"
                       : S_ISFIFO(st.st_mode)                       ? "命名管道"
                       : S_ISSOCK(st.st_mode)                       ? "套接字"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "设备"
                                                                    : "特殊文件";
    return file.string() + " 是" + what + "，不是普通的文件，没有写入它";
}

savedfile::savedfile(fs::path final) : final_(std::move(final)) {
    // Only a regular file is ever replaced: a rename over a device, a pipe or
    // a link would put a file where the system keeps something else, and
    // nothing is made beside such a name either.
    if (const std::string why = unfit_target(final_); !why.empty()) throw std::runtime_error(why);
    const fs::path folder = final_.has_parent_path() ? final_.parent_path() : fs::path(".");
    // A short name of its own, so that a final name as long as a name may be
    // still has room for it beside it.
    std::string name = (folder / ".rentora-save.XXXXXX").string();
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back('\0');
    // mkstemp creates the name exclusively with mode 0600; an umask only narrows it.
    fd_ = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd_ < 0) failed("无法写入 ", errno);
    temp_ = templ.data();
}

savedfile::~savedfile() {
    if (fd_ >= 0) ::close(fd_);
    if (!placed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void savedfile::failed(const std::string& what, int err) {
    throw std::runtime_error(what + final_.string() + "：" + system_words(err));
}

void savedfile::write(const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd_, data, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) failed("写入时出错：", put == 0 ? ENOSPC : errno);
        data += put;
        n -= static_cast<std::size_t>(put);
    }
}

void savedfile::put(bool replace) {
    if (::fsync(fd_) != 0) failed("写入时出错：", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failed("写入时出错：", errno);
    if (replace) {
        // Looked at again just before the rename, which never follows a link.
        if (const std::string why = unfit_target(final_); !why.empty()) throw std::runtime_error(why);
        if (::rename(temp_.c_str(), final_.c_str()) != 0) failed("无法写入 ", errno);
    } else {
        // A hard link takes the name only when nothing has it, as one step.
        if (::link(temp_.c_str(), final_.c_str()) == 0) {
            ::unlink(temp_.c_str());
        } else {
            int err = errno;
            // A USB stick's file system has no hard links: the name is looked
            // at just before the rename instead.
            const bool nolinks = err == EPERM || err == EOPNOTSUPP || err == ENOSYS;
            if (nolinks && nametaken(final_)) err = EEXIST;
            if (err == EEXIST) throw std::runtime_error(final_.string() + " 已经存在，没有替换它");
            if (!nolinks || ::rename(temp_.c_str(), final_.c_str()) != 0) failed("无法写入 ", nolinks ? errno : err);
        }
    }
    placed_ = true;
    const fs::path folder = final_.has_parent_path() ? final_.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && ::fsync(dir) == 0;
    const int err = errno;
    if (dir >= 0) ::close(dir);
    if (!synced) failed("写入时出错：", err);
}

}  // namespace rentora
