#include "shell/instance.h"

#include "base/syswords.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rentora {

namespace fs = std::filesystem;

namespace {

std::string hostname() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "?";
    return name;
}

std::string cause(int err) {
    const std::string said = folder_words(err, "程序文件夹");
    if (!said.empty()) return said;
    return std::string("无法建立 rentora.lock（") + system_words(err) + "）";
}

}  // namespace

instancelock::instancelock(fs::path folder) : folder_(std::move(folder)) {}

instancelock::~instancelock() {
    // The file stays: removing it could let a copy that opened it just now
    // lock a name no other copy sees.
    if (fd_ >= 0) ::close(fd_);
}

instancelock::state instancelock::acquire() {
    if (fd_ >= 0) return state::mine;
    const fs::path path = file(folder_);
    why_.clear();
    for (int tries = 0; tries < 3; ++tries) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            const int err = errno;
            std::error_code ec;
            const auto st = fs::symlink_status(path, ec);
            if (err == EISDIR || fs::is_directory(st)) {
                // An empty folder of that name is in the way and nothing else; one with
                // contents may be somebody's, so it is named instead.
                if (::rmdir(path.c_str()) == 0) continue;
                why_ = "程序文件夹中有一个名为 rentora.lock 的文件夹，请移走它";
                return state::cannot;
            }
            if ((err == EACCES || err == EPERM || err == ELOOP) && fs::exists(st)) {
                // A lock nobody can open, or a link: no live copy holds it this way.
                if (::unlink(path.c_str()) == 0) continue;
                why_ = "无法删除不能读写的 rentora.lock（" + cause(errno) + "）";
                return state::cannot;
            }
            why_ = cause(err);
            return state::cannot;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK) return state::running;
            why_ = std::string("无法锁定 rentora.lock（") + system_words(err) + "）";
            return state::cannot;
        }
        fd_ = fd;
        // Whatever it held before, it now names this process.
        write_holder(false);
        if (::access(folder_.c_str(), W_OK) != 0) {
            why_ = cause(errno);
            ::close(fd_);
            fd_ = -1;
            return state::cannot;
        }
        return state::mine;
    }
    why_ = "无法建立 rentora.lock";
    return state::cannot;
}

namespace {
constexpr const char* preparing_mark = "preparing\n";
}  // namespace

void instancelock::write_holder(bool preparing) {
    if (fd_ < 0) return;
    // Only the live holder writes it; what a crashed copy left keeps nobody out.
    std::string who = std::to_string(::getpid()) + "\nrentora\n" + hostname() + "\n";
    if (preparing) who += preparing_mark;
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd_, who.data(), who.size(), 0);
    }
}

void instancelock::preparing(bool on) { write_holder(on); }

bool instancelock::holder_preparing() const {
    const int fd = ::open(file(folder_).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char text[512] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    if (got <= 0) return false;
    const std::string held(text, static_cast<std::size_t>(got));
    return held.find(std::string("\n") + preparing_mark) != std::string::npos;
}

void nocoredumps() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void privatefiles(const fs::path& folder) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        const bool ours = name == "cd.mdb" || name == "cd.mdb-journal" || name == "rentora.ini" ||
                          (name.rfind("cd.mdb.", 0) == 0 && (name.find(".bak") != std::string::npos));
        if (!ours) continue;
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if ((st.st_mode & 077) != 0) ::chmod(e.path().c_str(), st.st_mode & 0700);
    }
}

}  // namespace rentora
