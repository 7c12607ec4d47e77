/*
 * Ties the words of the command line to the functions that carry them out. The tool's main looks
 * the command up by name in the table, calls its function with a cmdcontext, and joins the help
 * texts in table order for the usage. The functions return nothing: a failure ends the tool
 * through fail or travels as an exception that main puts into words. A new command needs a
 * declaration, a definition and a row in the table.
 */
#pragma once

#include "cli.h"

namespace rentoradb {

// One function per command; each reads its own options from ctx.a.
void cmd_init(cmdcontext& ctx);
void cmd_demo(cmdcontext& ctx);
void cmd_passwd(cmdcontext& ctx);
// Holds rentora.lock while the database password is changed.
void cmd_rekey(cmdcontext& ctx);
void cmd_migrate(cmdcontext& ctx);
// The tables and first administrator of `init --server`.
void init_on_server(cmdcontext& ctx, const std::string& admin, const std::string& password,
                    const std::string& counter = "", const std::string& counterpassword = "");
// Takes exactly two words, the name and the level.
void cmd_level(cmdcontext& ctx);
void cmd_report(cmdcontext& ctx);
void cmd_reindex(cmdcontext& ctx);
// Like init, it runs without main first upgrading the cd.mdb in the folder.
void cmd_import(cmdcontext& ctx);
// Works on the file named on the line, so main neither settles the password of the folder's own
// cd.mdb nor upgrades it beforehand.
void cmd_check(cmdcontext& ctx);
void cmd_restore(cmdcontext& ctx);
// --to replaces only the folder from the settings; the number of copies to keep still comes from
// there. A copy that was made but could not be recorded ends in failure.
void cmd_backup(cmdcontext& ctx);
// Shares its code with cmd_cards; the two differ only in the labelkind they pass on.
void cmd_labels(cmdcontext& ctx);
void cmd_cards(cmdcontext& ctx);
void cmd_stocktake(cmdcontext& ctx);

// One row of the table below. Names must differ, since main searches to the end and would take the
// last match. The help must start with two spaces and end with a newline: main prints a command's
// own help from its second character, so one space is left to part it from the words before, and
// the usage joins the texts with nothing between them.
struct command {
    const char* name;
    void (*run)(cmdcontext&);
    const char* help;  // the usage lines of the command
};

// Every command of the tool, in the order the usage lists them.
inline const command commands[] = {
    {"init", cmd_init,
     "  init --admin NAME [--password-stdin] [--force] [--server [--counter-user USER]]\n"
     "        建立 cd.mdb 和它的第一个高级管理员（解屏密码与登录密码相同）；\n"
     "        --server 改为在 rentora.ini 的 [server] 一节所指的服务器上建立数据表（[server] 应写店主的用户），\n"
     "        --counter-user 同时建立各柜台 rentora.ini 所用的柜台用户并设置其密码（--password-stdin 时读第二行）\n"
     "  init --server --counter-user USER --print-sql\n"
     "        只打印建立柜台用户并授予其权限的 SQL，供数据库管理员以店主的用户执行，不连接服务器\n"},
    {"demo", cmd_demo,
     "  demo --films N [--members M]\n"
     "        在已有的影片之后加入演示影片（每部三个演员、一条未还的租借记录）和会员\n"},
    {"passwd", cmd_passwd,
     "  passwd NAME [--password-stdin]\n"
     "        重设一个管理员的登录密码和解屏密码\n"},
    {"rekey", cmd_rekey,
     "  rekey [--password-stdin]\n"
     "        修改数据库密码，同时修改 rentora.ini 中的设置\n"},
    {"migrate", cmd_migrate,
     "  migrate --to-server|--to-file [--force]\n"
     "        把 cd.mdb 复制到 rentora.ini 的 [server] 一节所指的服务器，或把服务器上的数据复制到 cd.mdb\n"},
    {"level", cmd_level,
     "  level NAME 高级管理员|普通管理员\n"
     "        设定管理员的级别；最后一个高级管理员不能降级\n"},
    {"report", cmd_report,
     "  report out|takings|top|stock|lines|shifts [--from DATE] [--to DATE] [--days N] [--max M] [--limit K] [--csv "
     "FILE "
     "[--force]]\n"
     "        借出未还的光盘（超过 N 天为逾期，默认 7 天）、营业额、出租最多的 K 部影片（默认 20 部）\n"
     "        或光盘不超过 M 张的影片（默认 2 张）、交班记录；不给 DATE（YYYY-MM-DD）时为本月；--force 替换已有的 "
     "FILE\n"},
    {"stocktake", cmd_stocktake,
     "  stocktake --scans FILE [--apply --admin NAME [--password-stdin]]\n"
     "        把 FILE 中扫描的影片编号（每行一个）加入进行中的盘点，并打印盘点差异；\n"
     "        --apply 以高级管理员 NAME 的身份按盘点结果调整库存\n"},
    {"labels", cmd_labels,
     "  labels F001 …|--all --pdf FILE [--force]\n"
     "        把影片的条码标签（Code 128 的影片编号，下面是影片名称）保存为 PDF，\n"
     "        纸张按 rentora.ini 的 [labels] 一节（默认 A4，每页 3 × 8 张）；--force 替换已有的 FILE\n"},
    {"cards", cmd_cards,
     "  cards 客户号 …|--all --pdf FILE [--force]\n"
     "        把会员卡（Code 128 的客户号，下面是客户姓名）保存为 PDF，纸张与 labels 相同\n"},
    {"reindex", cmd_reindex,
     "  reindex\n"
     "        重新建立影片、会员、导演和演员名字的索引（在其他工具写过这个文件之后）\n"},
    {"import", cmd_import,
     "  import OLD.mdb [--force] [--renumber] [--skip-bad] [--codepage CP936] [--admin NAME [--password-stdin]]\n"
     "        由商店的 Access（Jet 3/4）文件建立 cd.mdb，原有的 cd.mdb 保存为 .bak；\n"
     "        --admin 为没有管理员的文件加入一个高级管理员\n"},
    {"check", cmd_check,
     "  check FILE [--password-stdin]\n"
     "        检查一个备份能否用来恢复（0：可以；1：不可以，并说明原因），FILE 本身不会被改动\n"},
    {"backup", cmd_backup,
     "  backup [--to FOLDER]\n"
     "        在 FOLDER（不给时为 rentora.ini 的 [backup] 一节所设的文件夹）中做一份检查过的\n"
     "        cd.mdb.YYYYMMDD-HHMMSS，并删去设定的份数（默认 14 份）以外最旧的副本；可由系统的定时任务执行\n"},
    {"restore", cmd_restore,
     "  restore FOLDER|FILE [--yes]\n"
     "        用 FOLDER 中的 cd.mdb，或自动备份的一份副本 FILE（cd.mdb.YYYYMMDD-HHMMSS）恢复数据库，\n"
     "        原来的数据库保存为 cd.mdb.YYYYMMDD-HHMMSS.bak；--yes 不再询问\n"},
};

}  // namespace rentoradb
