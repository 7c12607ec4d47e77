#pragma once

#include <cerrno>
#include <string>

// What a failed system call means, in the words the screens and the tool use:
// strerror's text is English whatever the locale the shop's machine runs in.
// Every message about a failed call takes its words from here, so that one
// cause reads the same wherever it is met.
namespace rentora {

// The causes a person at the counter can tell apart; errno values that mean
// the same to them share one.
enum class syscause {
    denied,
    readonly,
    full,
    missing,
    notfolder,
    isfolder,
    exists,
    diskio,
    longname,
    busy,
    toomany,
    links,
    memory,
    otherdisk,
    cancelled,
    other
};

inline syscause cause_of(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return syscause::denied;
        case EROFS:
            return syscause::readonly;
        case ENOSPC:
        case EDQUOT:
            return syscause::full;
        case ENOENT:
            return syscause::missing;
        case ENOTDIR:
            return syscause::notfolder;
        case EISDIR:
            return syscause::isfolder;
        case EEXIST:
            return syscause::exists;
        case EIO:
            return syscause::diskio;
        case ENAMETOOLONG:
            return syscause::longname;
        case EBUSY:
        case ETXTBSY:
            return syscause::busy;
        case EMFILE:
        case ENFILE:
            return syscause::toomany;
        case ELOOP:
            return syscause::links;
        case ENOMEM:
            return syscause::memory;
        case EXDEV:
            return syscause::otherdisk;
        case ECANCELED:
            return syscause::cancelled;
        default:
            return syscause::other;
    }
}

// The cause on its own, as it follows a colon: "无法写入 rentora.ini：磁盘空间不足".
inline std::string system_words(int err) {
    switch (cause_of(err)) {
        case syscause::denied:
            return "没有权限";
        case syscause::readonly:
            return "文件系统是只读的";
        case syscause::full:
            return "磁盘空间不足";
        case syscause::missing:
            return "文件或文件夹不存在";
        case syscause::notfolder:
            return "路径中有一项不是文件夹";
        case syscause::isfolder:
            return "这是一个文件夹";
        case syscause::exists:
            return "文件已经存在";
        case syscause::diskio:
            return "磁盘读写错误";
        case syscause::longname:
            return "文件名太长";
        case syscause::busy:
            return "文件正在被使用";
        case syscause::toomany:
            return "打开的文件太多";
        case syscause::links:
            return "路径中的符号链接太多，或者是不允许的符号链接";
        case syscause::memory:
            return "内存不足";
        case syscause::otherdisk:
            return "不能跨磁盘移动";
        case syscause::cancelled:
            return "已经取消";
        case syscause::other:
            break;
    }
    return "错误代码 " + std::to_string(err);
}

// The cause said of the folder a file was to be made in, named as the message
// names it ("所选文件夹不可写入"; a name that ends in a path takes the gap " ").
// Empty where the caller's own sentence says it better.
inline std::string folder_words(int err, const std::string& folder, const std::string& gap = "") {
    switch (cause_of(err)) {
        case syscause::denied:
            return folder + gap + "不可写入";
        case syscause::readonly:
            return folder + gap + "不可写入（只读的磁盘）";
        case syscause::full:
            return system_words(err);
        case syscause::missing:
        case syscause::notfolder:
            return folder + gap + "不存在";
        default:
            return "";
    }
}

}  // namespace rentora
