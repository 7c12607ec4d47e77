/*
 * Fixed tables telling the index of names which columns are searched and where the director and
 * actor lists draw their names. Each is built at its first call and then shared by reference.
 */
#include "data/nameindex.h"

namespace rentora::find {

const std::vector<subject>& subjects() {
    static const std::vector<subject> all = {{"影片资料", "影片名称", "影片"},
                                             {"客户", "客户姓名", "客户"},
                                             {"导演名单", "名", "导演"},
                                             {"演员名单", "名", "演员"}};
    return all;
}

const std::vector<roll>& rolls() {
    static const std::vector<roll> all = {{"导演名单", "影片资料", "导演"}, {"演员名单", "演员", "演员"}};
    return all;
}

}  // namespace rentora::find
