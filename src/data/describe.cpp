/*
 * Turns a dberror into the message a shop owner reads. The switch on what_kind() returns a fixed
 * text for each failure that has advice of its own. Kinds that break out of it reach a general
 * text, chosen by whether e.code() holds an engine code. The fixed texts leave out the path and
 * wording that e.what() carries.
 */
#include <string>

#include "data/dberror.h"

namespace rentora {

std::string describe(const dberror& e) {
    switch (e.what_kind()) {
        case dberror::kind::missing:
            return "找不到数据库文件 cd.mdb！！！";
        case dberror::kind::wrongkey:
            return "数据库密码错误，无法打开 cd.mdb！！！";
        // fileopener::open gives this kind to a file that is too short, not a multiple of 512
        // bytes, or a plain unencrypted SQLite database.
        case dberror::kind::notadb:
            return "cd.mdb 不是本系统的数据库文件！！！";
        // In fileopener::open page one has decoded before this is raised, so the password fitted
        // and the contents are at fault.
        case dberror::kind::damaged:
            return "cd.mdb 已经损坏，请用“恢复数据库”换上备份！！！";
        case dberror::kind::server:
            return "无法连接数据库服务器，本次操作没有完成，请稍后再试！！！";
        case dberror::kind::badlogin:
            return "数据库服务器不接受 rentora.ini 中 [server] 的用户名或密码，请检查这项设置！！！";
        case dberror::kind::nouser:
            return "数据库服务器上没有 rentora.ini 中 [server] 所写的用户，请检查这项设置！！！";
        case dberror::kind::nodatabase:
            return "数据库服务器上没有 rentora.ini 中 [server] 所写的数据库，请检查这项设置！！！";
        case dberror::kind::untrusted:
            return "数据库服务器的证书不是由 rentora.ini 中 [server] 的 sslrootcert 所指的证书机构签发的，"
                   "程序拒绝连接，请检查这项设置！！！";
        case dberror::kind::wronghost:
            return "数据库服务器的证书不是为 rentora.ini 中 [server] 的 host 所写的主机名签发的，"
                   "程序拒绝连接，请检查这项设置！！！";
        case dberror::kind::oldfile:
            return "cd.mdb 是 Access 格式的数据库文件，请先用“rentora-db import”把它转换为本系统的数据库！！！";
        case dberror::kind::readonly:
            return "cd.mdb 是只读文件，不能保存修改！！！";
        case dberror::kind::notwritable:
            return "程序文件夹不可写入，不能保存对 cd.mdb 的修改！！！";
        case dberror::kind::busy:
            return "cd.mdb 正在被其他程序使用，请稍后再试！！！";
        case dberror::kind::duplicate:
            return "数据库操作失败：要写入的记录与已有的记录重复，没有写入任何内容！！！";
        case dberror::kind::full:
            return "磁盘已满，本次操作没有完成！！！";
        case dberror::kind::diskio:
            return "读写磁盘时出错，本次操作没有完成！！！";
        // The one kind lockclash() accepts: the server has undone the action whole, so the text
        // can ask for another try.
        case dberror::kind::clash:
            return "其他柜台正在修改同一条记录，本次操作没有完成，请再试一次！！！";
        case dberror::kind::held:
            return "要修改的记录正在被其他柜台使用，请稍后再试！！！";
        case dberror::kind::norights:
            return "数据库服务器上的这个用户没有这项操作的权限（柜台用户不能修改或删除交易记录，也不能更改数据表），"
                   "请用店主的用户操作！！！";
        case dberror::kind::nomemory:
            return "内存不足，本次操作没有完成！！！";
        // Named here instead of under a default label, so a compiler that checks enum switches can
        // point out a kind added later without a text.
        case dberror::kind::misuse:
        case dberror::kind::engine:
            break;
    }
    // The engine's own text is English and stays with the error for the log;
    // a failure raised with no engine code carries this program's own words.
    if (e.code() == 0) return std::string("数据库操作失败：") + e.what();
    // Engine code 1 would show as "数据库引擎代码 1", a number to match against the log.
    return "数据库操作失败（数据库引擎代码 " + std::to_string(e.code()) + "），本次操作没有完成！！！";
}

}  // namespace rentora
