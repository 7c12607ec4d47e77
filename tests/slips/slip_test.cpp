/*
 * Follows a receipt from the finished counter action to the desk that hands it out. layoutslip
 * turns an action and the settings into placed lines, using the same measure as wrap, and the
 * layout tests check fit, order and wording on three papers. slipdesk adds the settings from
 * rentora.ini, the switch for printing, the last slip kept for a reprint and the messages when the
 * paper setting is unusable. The desk tests write the ini file before they build a desk on that
 * folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data/settings.h"
#include "slips/slipdesk.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// The base case the other tests copy and change in one or two fields. The last value is the date
// the disc went out, which a sale leaves empty.
counterdone rental() { return {"出租", "2026-12-22T10:00:00", "店长", "F1", "英雄", "李四", 5, "2026-12-22"}; }

// Each line ends with a newline, so a search in the result finds a text only where it stands whole
// on one line of the slip.
std::string alltext(const sliplayout& s) {
    std::string out;
    for (const auto& l : s.lines) out += l.text + "\n";
    return out;
}

// A file that cannot be opened gives an empty string, which then fails the comparison in the
// caller.
std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(slip, each_action_on_each_paper_says_what_was_done_within_the_paper) {
    struct row {
        counterdone done;
        const char* title;
        const char* price;
        bool lent;
    };
    // A price of 0 and no price at all are different cases: the return prints "0 元", the film
    // without a price prints 未定价. The return also has a date out that differs from the day of the
    // action, so the two dates cannot be mixed up unnoticed.
    const row rows[] = {
        {{"销售", "2026-12-22T09:30:05", "店长", "F2", "无间道", "张三", 30, std::nullopt}, "销售小票", "30 元", false},
        {rental(), "出租小票", "5 元", true},
        {{"归还", "2026-12-23T18:00:00", "店员", "F1", "英雄", "李四", 0, "2026-12-20"}, "归还小票", "0 元", true},
        {{"销售", "2026-12-22T09:30:05", "店长", "F3", "无价", "张三", std::nullopt, std::nullopt},
         "销售小票",
         "未定价",
         false},
    };
    const std::pair<slippaper, double> papers[] = {{slippaper::mm58, 58}, {slippaper::mm80, 80}, {slippaper::a4, 210}};
    for (const auto& r : rows) {
        for (const auto& [paper, width] : papers) {
            slipsettings s;
            s.shop = "星光影碟";
            s.paper = paper;
            const sliplayout slip = layoutslip(r.done, s);
            const std::string text = alltext(slip);
            EXPECT_EQ(slip.width, width);
            EXPECT_EQ(slip.lines.front().text, "星光影碟");
            std::string moment = r.done.moment;
            // Position 10 is the T between date and time: 2026-12-22T10:00:00 is printed as
            // 2026-12-22 10:00:00.
            moment[10] = ' ';
            const std::vector<std::string> wanted = {
                r.title,
                "日期时间：" + moment,
                "管 理 员：" + r.done.admin,
                "影片编号：" + r.done.number,
                "影片名称：" + r.done.film,
                "会    员：" + r.done.member,
                "金    额：" + std::string(r.price),
            };
            for (const auto& want : wanted) EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
            // The label must be there exactly when the action has a date out; on a sale even an
            // empty one would be wrong.
            EXPECT_EQ(text.find("借盘日期：") != std::string::npos, r.lent) << text;
            if (r.lent) {
                EXPECT_NE(text.find("借盘日期：" + *r.done.dateout), std::string::npos);
            }
            // Holds the bottom edge of the line before. Gaps between lines are allowed, overlaps
            // are not, and the last bottom edge must still lie on the paper.
            double below = 0;
            for (const auto& l : slip.lines) {
                EXPECT_GE(l.x, 0);
                EXPECT_LE(l.x + l.width, slip.width);
                EXPECT_GE(l.y, below);  // one under another
                below = l.y + l.height;
            }
            EXPECT_LE(below, slip.height);
        }
    }
}

TEST(slip, a_long_name_wraps_on_narrow_paper_and_nothing_of_it_is_lost) {
    counterdone d = rental();
    d.film = "英雄本色之";
    for (int i = 0; i < 15; ++i) d.film += "很长";
    d.film += "的名字 Part II";
    slipsettings s;
    s.paper = slippaper::mm58;
    const sliplayout narrow = layoutslip(d, s);
    std::string joined;
    for (const auto& l : narrow.lines) {
        // Joined without a separator, so the full name is found again only if the breaks dropped
        // nothing, not even a space.
        joined += l.text;
        // Wrapping a finished line again at its own width and size must give one line, which
        // proves that it fits.
        EXPECT_EQ(wrap(l.text, l.width, l.points).size(), 1u) << l.text;
    }
    EXPECT_NE(joined.find("影片名称：" + d.film), std::string::npos) << joined;
    // Counts the lines beyond those of the short name, so the fixed lines of the slip cancel out
    // and only the wrapping is compared.
    const std::size_t narrowmore = narrow.lines.size() - layoutslip(rental(), s).lines.size();
    s.paper = slippaper::a4;
    const std::size_t widemore = layoutslip(d, s).lines.size() - layoutslip(rental(), s).lines.size();
    EXPECT_GE(narrowmore, 2u);
    EXPECT_LT(widemore, narrowmore);
}

TEST(slip, wrap_cuts_between_characters_never_inside_one) {
    // Three ems and a little: three Chinese characters, or one and three letters.
    const auto lines = wrap("一二三四五六七八九十abcd", 3.1 * 10 * 25.4 / 72, 10);
    // The width is 3.1 × 10 points, about 10.9 mm. Nine characters fill three lines, 十abc the
    // fourth, and d is left over: at half an em a letter, 十abcd would take 3.0 ems and still fit,
    // so letters are measured wider than that.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "一二三");
    EXPECT_EQ(lines[3], "十abc");
    EXPECT_EQ(lines[4], "d");
    // An empty text still gives one empty line, not an empty list.
    EXPECT_EQ(wrap("", 10, 10), std::vector<std::string>{""});
}

TEST(slipsettings, the_slip_section_names_the_shop_the_paper_and_the_printer) {
    testdb t;
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the settings are read.
    std::ofstream(t.folder() / "rentora.ini")
        << "[database]\npassword=jq\n[slip]\nshop=星光影碟\npaper=58\nprinter=柜台\nprint=1\n";
    const slipsettings s = readslipsettings(t.folder());
    EXPECT_EQ(s.shop, "星光影碟");
    EXPECT_EQ(s.paper, slippaper::mm58);
    EXPECT_EQ(s.printer, "柜台");
    EXPECT_TRUE(s.print);
    // Opening the file again truncates it, so only the bad paper is left. The fault comes back as
    // text in the settings and not as an exception.
    std::ofstream(t.folder() / "rentora.ini") << "[slip]\npaper=A5\n";
    EXPECT_EQ(readslipsettings(t.folder()).fault, "rentora.ini 的 [slip] 一节中 paper=A5 不是 58、80 或 A4");
    std::filesystem::remove(t.folder() / "rentora.ini");
    // A missing file is no fault: the defaults are 80 mm paper, printing off and a shop name that
    // is not empty.
    const slipsettings none = readslipsettings(t.folder());
    EXPECT_EQ(none.paper, slippaper::mm80);
    EXPECT_FALSE(none.print);
    EXPECT_FALSE(none.shop.empty());
    EXPECT_TRUE(none.fault.empty());
}

TEST(slipdesk, the_last_slip_is_kept_for_a_reprint_whether_or_not_it_was_printed) {
    testdb t;
    slipdesk desk(t.ctx());
    EXPECT_FALSE(desk.reprint_click());
    EXPECT_EQ(t.msg.last(), "还没有可以重印的小票！！！");
    EXPECT_FALSE(desk.printing());
    EXPECT_FALSE(desk.done(rental()));  // not printed with 打印小票 off
    const auto again = desk.reprint_click();
    ASSERT_TRUE(again);
    // The slip was kept although done() returned nothing, and the reprint equals a fresh layout
    // with the desk's own settings.
    EXPECT_EQ(*again, layoutslip(rental(), desk.settings()));

    desk.printing_click(true);
    counterdone sale = rental();
    sale.action = "销售";
    sale.dateout.reset();
    const auto printed = desk.done(sale);
    ASSERT_TRUE(printed);
    EXPECT_EQ(*desk.reprint_click(), *printed);
}

TEST(slipdesk, the_choice_of_printing_is_remembered_beside_the_password) {
    testdb t;
    write_db_password(t.folder(), "geheim");
    {
        // Each desk here is a new object, so the choice can only reach the next one through the
        // file.
        slipdesk desk(t.ctx());
        desk.printing_click(true);
    }
    EXPECT_TRUE(slipdesk(t.ctx()).printing());
    EXPECT_EQ(file_db_password(t.folder()), "geheim");
    slipdesk(t.ctx()).printing_click(false);
    EXPECT_FALSE(slipdesk(t.ctx()).printing());
    const std::string ini = slurp(t.folder() / "rentora.ini");
    // The whole file is compared: the second choice replaces print=1 instead of adding a line, and
    // the password section written earlier is still intact.
    EXPECT_EQ(ini, "[database]\npassword=geheim\n[slip]\nprint=0\n");
}

TEST(slipdesk, a_paper_that_is_none_is_told_when_a_slip_is_asked_for) {
    testdb t;
    std::ofstream(t.folder() / "rentora.ini") << "[slip]\npaper=A5\nprint=1\n";
    slipdesk desk(t.ctx());
    EXPECT_FALSE(desk.done(rental()));
    EXPECT_NE(t.msg.last().find("paper=A5 不是 58、80 或 A4"), std::string::npos) << t.msg.last();
    t.msg.clear();
    EXPECT_FALSE(desk.reprint_click());
    EXPECT_NE(t.msg.last().find("无法打印小票"), std::string::npos);
}

TEST(slip, a_name_of_any_length_takes_three_lines_at_most_and_the_rest_stays_on_the_paper) {
    counterdone d = rental();
    d.film = std::string(40000, 'A');
    counterdone chinese = rental();
    for (int i = 0; i < 10000; ++i) chinese.film += "长";
    const std::pair<slippaper, double> papers[] = {{slippaper::mm58, 58}, {slippaper::mm80, 80}, {slippaper::a4, 210}};
    for (const counterdone& done : {d, chinese}) {
        for (const auto& [paper, width] : papers) {
            slipsettings s;
            s.paper = paper;
            const sliplayout slip = layoutslip(done, s);
            const std::string what = std::to_string(width) + " mm, " + done.film.substr(0, 3);
            std::vector<std::string> film;
            bool named = false;
            for (const auto& l : slip.lines) {
                // The name's block runs from its own label up to the member's label, so
                // continuation lines, which carry no label, are counted too.
                if (l.text.rfind("影片名称：", 0) == 0) named = true;
                if (named && l.text.rfind("会    员：", 0) == 0) named = false;
                if (named) film.push_back(l.text);
                EXPECT_EQ(wrap(l.text, l.width, l.points).size(), 1u) << what << ": " << l.text.substr(0, 30);
                EXPECT_LE(l.y + l.height, slip.height) << what;
            }
            // Three lines are kept and the last ends in an ellipsis, which shows the reader that
            // the name was cut.
            ASSERT_EQ(film.size(), 3u) << what;
            EXPECT_TRUE(film.back().ends_with("…")) << what;
            const std::string text = alltext(slip);
            for (const char* rest : {"会    员：李四", "借盘日期：2026-12-22", "金    额：5 元", "谢谢惠顾！"}) {
                EXPECT_NE(text.find(rest), std::string::npos) << what << ": " << rest;
            }
            // As long as a slip of an ordinary name and two lines more.
            const sliplayout plain = layoutslip(rental(), s);
            // The ordinary name takes one line and this one three, hence the two lines more.
            EXPECT_EQ(slip.lines.size(), plain.lines.size() + 2) << what;
            if (paper != slippaper::a4) {
                EXPECT_LT(slip.height, plain.height + 20) << what;
            }
        }
    }
}

TEST(slipdesk, a_paper_that_is_none_is_told_only_when_a_slip_is_to_be_printed) {
    struct faultcase {
        const char* ini;
        bool told;  // after an action
    };
    // The third row has no print key, which counts as off. The last row has a good paper, so its
    // silence comes from the switch alone.
    const faultcase cases[] = {
        {"[slip]\npaper=A5\nprint=1\n", true},
        {"[slip]\npaper=A5\nprint=0\n", false},
        {"[slip]\npaper=A5\n", false},
        {"[slip]\npaper=58\nprint=0\n", false},
    };
    for (const auto& c : cases) {
        testdb t;
        std::ofstream(t.folder() / "rentora.ini") << c.ini;
        slipdesk desk(t.ctx());
        EXPECT_FALSE(desk.done(rental())) << c.ini;
        EXPECT_EQ(t.msg.shown.size(), c.told ? 1u : 0u) << c.ini;
        // 重印小票 is asked for by hand: the fault is told whether or not 打印小票 is on.
        t.msg.clear();
        const bool fault = std::string(c.ini).find("A5") != std::string::npos;
        // With paper=58 the reprint works although nothing was printed, because done() kept the
        // slip; with A5 it is refused with a message in every row.
        EXPECT_EQ(desk.reprint_click().has_value(), !fault) << c.ini;
        EXPECT_EQ(t.msg.last().find("无法打印小票") != std::string::npos, fault) << c.ini;
    }
}
