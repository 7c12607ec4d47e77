/*
 * Checks for a usable display by connecting to its socket, before any Qt object exists.
 * nodisplay_reason turns the platform list into the kinds of display that would do, then probes
 * DISPLAY, WAYLAND_DISPLAY or both; the probes end in answers, except an X socket given as a path,
 * which is only looked for on disk. A failed probe is a plain no, without its cause. Separately, a
 * message handler filters Qt's output and hands on what it keeps through qt_default, the only
 * state held between calls.
 */
#include "display.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace rentora {

namespace {

// Unset and set but empty come back alike, so callers only test for an empty string.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A connection made and closed at once; a far display gets two seconds.
bool answers(int family, const sockaddr* address, socklen_t length) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, address, length) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        // A refused connection also wakes poll, so SO_ERROR has the last word; a poll that times
        // out returns 0 and counts as no.
        ok = ::poll(&p, 1, 2000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    ::close(fd);
    return ok;
}

bool local_socket(const std::string& path, bool abstract) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    // Refuses a name that does not fit instead of cutting it short. For /tmp/.X11-unix/X0, 17
    // bytes, both forms give connect the offset of sun_path plus 18.
    if (path.size() + offset >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path + offset, path.data(), path.size());
    // A path counts its closing zero; an abstract name its leading one instead.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return answers(AF_UNIX, reinterpret_cast<const sockaddr*>(&a), length);
}

bool tcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool ok = false;
    // The wait is per address, so a host with several silent ones takes longer than two seconds.
    for (addrinfo* a = found; a && !ok; a = a->ai_next) ok = answers(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    return ok;
}

// DISPLAY as X writes it: [host]:number[.screen], or a socket's path.
bool x_answers(const std::string& display) {
    if (!display.empty() && display[0] == '/')
        return ::access(display.substr(0, display.rfind(':')).c_str(), F_OK) == 0;
    // With localhost:10.0 the rest is 10.0, the digits stop at index 2, and the port tried is
    // 6010.
    const auto colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    const std::size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0 || rest.empty()) return false;
    const int number = std::atoi(rest.substr(0, digits).c_str());
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        return local_socket(path, true) || local_socket(path, false);
    }
    return tcp(host, 6000 + number);
}

bool wayland_answers(const std::string& name) {
    if (name.empty()) return false;
    if (name[0] == '/') return local_socket(name, false);
    const std::string runtime = env("XDG_RUNTIME_DIR");
    return !runtime.empty() && local_socket(runtime + "/" + name, false);
}

// The platforms Qt is told to try, in order: -platform, else QT_QPA_PLATFORM.
std::vector<std::string> platforms(int argc, char* argv[]) {
    std::string list = env("QT_QPA_PLATFORM");
    // Stops one short of the end so that argv[i + 1] exists; the last -platform given wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) list = argv[i + 1];
    }
    std::vector<std::string> out;
    std::size_t start = 0;
    // For xcb:opt;wayland, 15 characters, the first end is 7 and gives xcb, the next is 15 and
    // gives wayland; start is then 16 and the loop stops.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        std::string one = list.substr(start, end - start);
        one = one.substr(0, one.find(':'));  // options follow a colon
        if (!one.empty()) out.push_back(one);
        start = end + 1;
    }
    return out;
}

// Null until quiet_qt_warnings fills it, hence the handler's own way to stderr.
QtMessageHandler qt_default = nullptr;

void keep_serious(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    if (qt_default) {
        qt_default(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
}

}  // namespace

std::string nodisplay_reason(int argc, char* argv[]) {
    const std::string x = env("DISPLAY"), wayland = env("WAYLAND_DISPLAY");
    bool needs_x = false, needs_wayland = false;
    const auto tried = platforms(argc, argv);
    if (tried.empty()) needs_x = needs_wayland = true;  // Qt's own choice between the two
    // One platform outside the two families settles it wherever it stands: xcb;offscreen returns
    // empty with no probe made.
    for (const std::string& p : tried) {
        if (p == "xcb") {
            needs_x = true;
        } else if (p.rfind("wayland", 0) == 0) {
            needs_wayland = true;
        } else {
            return "";  // offscreen, minimal, vnc, eglfs and the like need neither
        }
    }
    if ((needs_x && x_answers(x)) || (needs_wayland && wayland_answers(wayland))) return "";
    std::string named;
    if (needs_x && !x.empty()) named = "DISPLAY=" + x;
    if (needs_wayland && !wayland.empty()) named += (named.empty() ? "" : "、") + ("WAYLAND_DISPLAY=" + wayland);
    if (named.empty()) {
        return "程序无法启动：这里没有图形桌面（DISPLAY 和 WAYLAND_DISPLAY 都没有设置），请在桌面上启动本程序！！！";
    }
    return "程序无法启动：连接不到图形桌面（" + named + "），请在桌面上启动本程序！！！";
}

void quiet_qt_warnings() {
    if (env("RENTORA_QT_WARNINGS") == "1") return;
    // Call this once only: a second call would store keep_serious as its own predecessor, and it
    // would then call itself without end.
    qt_default = qInstallMessageHandler(keep_serious);
}

}  // namespace rentora
