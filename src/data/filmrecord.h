#pragma once

#include <array>
#include <string>
#include <vector>

namespace rentora {

// The values of one film as the catalogue screen holds them: the nine detail
// fields, the three list fields and the actor list, all as typed.
struct filmrecord {
    std::array<std::string, 9> txtinfo;  // 影片编号 名称 导演 发行年度 时间长度 出租价格 购买价格 总数 介绍
    std::string genre;                   // 影片类型 (Combo2)
    std::string format;                  // 影片格式 (Combo3)
    std::string language;             // 影片语言 (Combo4)
    std::vector<std::string> actors;  // the list of Combo1, in order
};

}  // namespace rentora
