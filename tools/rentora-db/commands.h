#pragma once

#include "cli.h"

namespace rentoradb {

// One function per command; each reads its own options from ctx.a.
void cmd_init(cmdcontext& ctx);
void cmd_demo(cmdcontext& ctx);
void cmd_passwd(cmdcontext& ctx);
void cmd_rekey(cmdcontext& ctx);
void cmd_migrate(cmdcontext& ctx);
// The tables and first administrator of `init --server`.
void init_on_server(cmdcontext& ctx, const std::string& admin, const std::string& password);
void cmd_level(cmdcontext& ctx);
void cmd_report(cmdcontext& ctx);
void cmd_reindex(cmdcontext& ctx);
void cmd_import(cmdcontext& ctx);
void cmd_check(cmdcontext& ctx);
void cmd_restore(cmdcontext& ctx);

struct command {
    const char* name;
    void (*run)(cmdcontext&);
    const char* help;  // the usage lines of the command
};

// Every command of the tool, in the order the usage lists them.
inline const command commands[] = {
    {"init", cmd_init,
     "  init --admin NAME [--password-stdin] [--force] [--server]\n"
     "        create cd.mdb with its first senior administrator (unlock password = login password)\n"},
    {"demo", cmd_demo,
     "  demo --films N [--members M]\n"
     "        add demo films (three actors and one open rental each) and members\n"},
    {"passwd", cmd_passwd,
     "  passwd NAME [--password-stdin]\n"
     "        reset an administrator's login and unlock passwords\n"},
    {"rekey", cmd_rekey,
     "  rekey [--password-stdin]\n"
     "        change the database password and the setting in rentora.ini together\n"},
    {"migrate", cmd_migrate,
     "  migrate --to-server|--to-file [--force]\n"
     "        copy cd.mdb to the server named in rentora.ini's [server] section, or the server's data to cd.mdb\n"},
    {"level", cmd_level,
     "  level NAME 高级管理员|普通管理员\n"
     "        set an administrator's level; the last senior administrator keeps it\n"},
    {"report", cmd_report,
     "  report out|takings|top|stock [--from DATE] [--to DATE] [--days N] [--max M] [--limit K] [--csv FILE [--force]]\n"
     "        discs out (late after N days, default 7), takings, the K films rented most (default 20)\n"
     "        or the films with at most M discs (default 2); this month unless DATEs (YYYY-MM-DD) are given\n"},
    {"reindex", cmd_reindex,
     "  reindex\n"
     "        build the index of film, member, director and actor names again (after another tool wrote the file)\n"},
    {"import", cmd_import,
     "  import OLD.mdb [--force] [--renumber] [--skip-bad] [--codepage CP936] [--admin NAME [--password-stdin]]\n"
     "        build cd.mdb from the shop's Access (Jet 3/4) file; an existing one is kept as .bak;\n"
     "        --admin adds a senior administrator, for a file that has none\n"},
    {"check", cmd_check,
     "  check FILE [--password-stdin]\n"
     "        检查一个备份能否用来恢复（0：可以；1：不可以，并说明原因），FILE 本身不会被改动\n"},
    {"restore", cmd_restore,
     "  restore FOLDER [--yes]\n"
     "        用 FOLDER 中的 cd.mdb 恢复数据库，原来的数据库保存为 cd.mdb.YYYYMMDD-HHMMSS.bak；--yes 不再询问\n"},
};

}  // namespace rentoradb
