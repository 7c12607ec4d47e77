#pragma once

#include <cerrno>
#include <string>

// What a failed system call means, in the words the screens and the tool use:
// strerror's text is English whatever the locale the shop's machine runs in.
namespace rentora {

inline std::string system_words(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return "没有权限";
        case ENOSPC:
        case EDQUOT:
            return "磁盘已满";
        case EROFS:
            return "文件系统是只读的";
        case ENOENT:
            return "文件或文件夹不存在";
        case ENOTDIR:
            return "路径中有一项不是文件夹";
        case EISDIR:
            return "这是一个文件夹";
        case EEXIST:
            return "文件已经存在";
        case EIO:
            return "读写磁盘时出错";
        case ENAMETOOLONG:
            return "文件名太长";
        case EBUSY:
        case ETXTBSY:
            return "文件正在被使用";
        case EMFILE:
        case ENFILE:
            return "打开的文件太多";
        case ELOOP:
            return "路径中的符号链接太多，或者是不允许的符号链接";
        case ENOMEM:
            return "内存不足";
        case EXDEV:
            return "不能跨磁盘移动";
        default:
            return "错误代码 " + std::to_string(err);
    }
}

}  // namespace rentora
