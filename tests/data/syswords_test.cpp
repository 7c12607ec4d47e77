// The words a failed system call is told in, plainly and of a folder: every
// errno of one cause reads alike, and one the shop cannot act on names its number.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/syswords.h"

using namespace rentora;

namespace {

TEST(syswords, each_cause_reads_the_same_plainly_and_of_a_folder) {
    struct cause {
        std::vector<int> errs;
        std::string plain;
        std::string offolder;  // of "备份文件夹 /mnt/u" with the gap " "; empty where the caller says it
    };
    const cause causes[] = {
        {{EACCES, EPERM}, "没有权限", "备份文件夹 /mnt/u 不可写入"},
        {{EROFS}, "文件系统是只读的", "备份文件夹 /mnt/u 不可写入（只读的磁盘）"},
        {{ENOSPC, EDQUOT}, "磁盘空间不足", "磁盘空间不足"},
        {{ENOENT}, "文件或文件夹不存在", "备份文件夹 /mnt/u 不存在"},
        {{ENOTDIR}, "路径中有一项不是文件夹", "备份文件夹 /mnt/u 不存在"},
        {{EIO}, "磁盘读写错误", ""},
        {{EBUSY, ETXTBSY}, "文件正在被使用", ""},
        {{EMFILE, ENFILE}, "打开的文件太多", ""},
        {{ECANCELED}, "已经取消", ""},
        {{EFBIG}, "错误代码 " + std::to_string(EFBIG), ""},
    };
    for (const auto& c : causes) {
        for (int err : c.errs) {
            SCOPED_TRACE(err);
            EXPECT_EQ(system_words(err), c.plain);
            EXPECT_EQ(folder_words(err, "备份文件夹 /mnt/u", " "), c.offolder);
        }
    }
    // A folder named in words alone takes no gap.
    EXPECT_EQ(folder_words(EACCES, "程序文件夹"), "程序文件夹不可写入");
}

}  // namespace
