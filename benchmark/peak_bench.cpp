// The peak memory of each long operation, run by rentora-db in a child on a
// copy of the bench's file, its peak as GNU time reads it from the kernel:
//   bench: peak-memory films=N op=OP peak_mb= ms= ok=1
// Each line checks that its operation did its work.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/dbconn.h"
#include "harness.h"
#include "store/demo.h"
#include "store/store.h"

extern char** environ;

namespace rentora::bench {

namespace {

namespace fs = std::filesystem;

struct childrun {
    int status = -1;
    double peak_mb = 0;
    double ms = 0;
};

// Through GNU time, which forks before it runs the tool: a child the bench
// spawned itself would start from the bench's own high-water mark, since
// the kernel carries the spawning process's peak over the exec.
childrun runtool(const fs::path& tool, const std::vector<std::string>& words, const fs::path& account) {
    std::vector<std::string> all = {"/usr/bin/time", "-f", "%M", "-o", account.string(), tool.string()};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& w : all) argv.push_back(w.data());
    argv.push_back(nullptr);
    childrun out;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return out;
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return out;
    out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    // time writes a line of its own first when the tool did not end with 0.
    std::ifstream in(account);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    out.peak_mb = std::atof(last.c_str()) / 1024.0;  // kilobytes
    return out;
}

long long films_in(const fs::path& folder) {
    try {
        store s(folder, "jq");
        auto conn = s.connect();
        dbstmt n(*conn, "select count(*) from 影片资料");
        return n.step() ? n.integer(0) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

void line(benchdb& b) {
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "rentora-db";
    if (!fs::exists(tool)) {
        std::fprintf(stderr, "bench peak-memory: no %s\n", tool.c_str());
        std::abort();
    }
    ::setenv("RENTORA_DB_PASSWORD", "jq", 1);
    const fs::path root = b.db.folder().parent_path() / ("peak-" + std::to_string(b.films));
    fs::remove_all(root);
    const fs::path work = root / "work", stick = root / "stick", fresh = root / "fresh", imported = root / "imported";
    for (const auto& f : {work, stick, fresh, imported}) fs::create_directories(f);
    // The shop's Access file of the same size, kept for later runs beside the bench's databases.
    const fs::path old = b.db.folder().parent_path() / ("import-old-" + std::to_string(b.films)) / "old.mdb";
    build_old(old, b.films);
    fs::copy_file(b.db.file(), work / "cd.mdb");
    const std::string n = std::to_string(b.films);
    struct op {
        const char* name;
        std::vector<std::string> words;
        fs::path folder;  // whose films are counted after it
    };
    const op ops[] = {
        {"backup", {"--dir", work.string(), "backup", "--to", stick.string()}, work},
        {"reindex", {"--dir", work.string(), "reindex"}, work},
        {"restore", {"--dir", work.string(), "restore", "--yes", stick.string()}, work},
        {"demo", {"--dir", fresh.string(), "demo", "--films", n, "--members", n}, fresh},
        {"import", {"--dir", imported.string(), "import", old.string()}, imported},
    };
    for (const auto& o : ops) {
        if (std::string(o.name) == "restore") {
            // The one dated copy the backup made, as a cron restore names it.
            for (const auto& e : fs::directory_iterator(stick)) {
                if (e.path().filename().string().rfind("cd.mdb.", 0) == 0) {
                    fs::rename(e.path(), stick / "cd.mdb");
                    break;
                }
            }
        }
        if (std::string(o.name) == "demo") {
            store s(fresh, "jq");
            init_database(s, "店长", "bench-only");
        }
        const childrun r = runtool(tool, o.words, root / "peak.txt");
        const long long films = films_in(o.folder);
        const bool ok = r.status == 0 && films == b.films;
        std::printf("bench: peak-memory films=%d op=%s peak_mb=%.0f ms=%.0f ok=%d\n", b.films, o.name, r.peak_mb, r.ms,
                    ok ? 1 : 0);
        std::fflush(stdout);
        if (!ok) {
            std::fprintf(stderr, "bench peak-memory: %s ended %d with %lld films\n", o.name, r.status, films);
            std::abort();
        }
    }
    fs::remove_all(root);
}

}  // namespace

void peak_actions(std::vector<action>& out) {
    action a{"peak-memory", {}, {}};
    a.custom = line;
    out.push_back(a);
}

}  // namespace rentora::bench
