#pragma once

#include <array>

namespace rentora {

// The introduction screen `helpf`: fixed texts only, no database.
struct helpf {
    static constexpr const char* caption = "Rentora";
    static constexpr const char* Label1 = "Rentora";
    static constexpr const char* Label2 =
        "    这是我在本次毕业设计中开发的一款完全适合光盘出租销售店傻瓜式日常业务管理软件。"
        "软件设计综合了具有一定代表性多家光盘出租销售店的业务处理模式。"
        "能自动计算可观看影片部数等等数据；能对会员及光盘信息进行方便有效的科学管理；"
        "界面设计大方、简洁、实用；操作简单方便。"
        "使用此软件立刻可以使您的出租销售业务摆脱繁重混乱的手工时代，进入科学高效的信息管理世纪！";
    static constexpr const char* Command1 = "退  出";

    // The faces the labels are drawn in, then the nearest ones a machine
    // without them is likely to have, ending with a common Chinese face.
    static constexpr std::array<const char*, 6> Label1_fonts = {
        "楷体_GB2312", "KaiTi_GB2312", "KaiTi", "AR PL UKai CN", "Noto Serif CJK SC", "WenQuanYi Zen Hei"};
    static constexpr double Label1_points = 21.75;
    static constexpr std::array<const char*, 6> Label2_fonts = {
        "隶书", "LiSu", "STLiti", "AR PL UMing CN", "Noto Serif CJK SC", "WenQuanYi Zen Hei"};
    static constexpr double Label2_points = 14.25;
};

}  // namespace rentora
