/*
 * Checks label printing in its three stages: reading the paper from rentora.ini, collecting
 * numbers and names from the database, and placing them as barcoded labels on pages. Each stage is
 * tested apart, with hand-made input in place of the stage before it. Lengths are in millimetres,
 * with x growing to the right and y down the page. What cannot be printed is handed back in a list
 * of its own (refused, missing or numberless), while a bad paper setting is thrown as an error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "labels/sheet.h"
#include "labels/sources.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::tempfolder;
using rentora::testing::testdb;

namespace {

// Counting from 1001 keeps the codes at five characters for the numbers of films used here, so the
// bars need about the same room on each label.
std::vector<labelitem> films(int n) {
    std::vector<labelitem> out;
    for (int i = 1; i <= n; ++i) out.push_back({"F" + std::to_string(1000 + i), "影片" + std::to_string(i)});
    return out;
}

// The tolerance is for sums of fractions: three widths of 65.33 mm and their gaps need not add up
// to the exact page width.
bool inside(const mmrect& inner, const mmrect& outer) {
    constexpr double e = 1e-9;
    return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
           inner.y + inner.height <= outer.y + outer.height + e;
}

// The comparisons are strict, so labels that share an edge do not overlap; a gap of 0 is allowed.
bool overlap(const mmrect& a, const mmrect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void writeini(const std::filesystem::path& folder, const std::string& text) {
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the settings are read.
    std::ofstream(folder / "rentora.ini") << text;
}

}  // namespace

// 25 films on pages of 3 x 8 = 24 fill the first page and leave one label for the second.
TEST(labelsheet, a4_holds_three_by_eight_labels_each_inside_the_page_and_apart) {
    const labelsheet sheet = layoutlabels(labelpaper::a4(), films(25));
    ASSERT_EQ(sheet.pages.size(), 2u);
    EXPECT_EQ(sheet.pages[0].labels.size(), 24u);
    EXPECT_EQ(sheet.pages[1].labels.size(), 1u);
    EXPECT_EQ(sheet.count(), 25u);
    const mmrect page{0, 0, 210, 297};
    const auto& labels = sheet.pages[0].labels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(inside(labels[i].box, page)) << i;
        // Bars, number and name stay in their label and clear of each other.
        for (const auto* part : {&labels[i].barsbox, &labels[i].codebox, &labels[i].captionbox})
            EXPECT_TRUE(inside(*part, labels[i].box)) << i;
        EXPECT_FALSE(overlap(labels[i].barsbox, labels[i].captionbox)) << i;
        for (std::size_t j = i + 1; j < labels.size(); ++j) EXPECT_FALSE(overlap(labels[i].box, labels[j].box));
    }
    // Row by row, left to right: the fourth label starts the second row.
    EXPECT_EQ(labels[3].box.x, labels[0].box.x);
    EXPECT_GT(labels[3].box.y, labels[0].box.y);
    EXPECT_EQ(labels[0].code, "F1001");
    EXPECT_EQ(labels[0].caption, "影片1");
    // The order goes on across the page break: the 25th film opens page two.
    EXPECT_EQ(sheet.pages[1].labels[0].code, "F1025");
}

// Fills exactly one page per case and measures the distance from each label to its right and lower
// neighbour. The cases include no gap, no margin and a gap that is not a whole number.
TEST(labelsheet, labels_stand_the_gap_apart_from_the_margin_on) {
    struct gapcase {
        int columns, rows;
        double margin, gap;
    };
    const gapcase cases[] = {{3, 8, 5, 2}, {3, 8, 5, 0}, {2, 5, 0, 7.5}, {4, 10, 12, 3}};
    for (const auto& c : cases) {
        const labelpaper paper = labelpaper::a4(c.columns, c.rows, c.margin, c.gap);
        const labelsheet sheet = layoutlabels(paper, films(c.columns * c.rows));
        ASSERT_EQ(sheet.pages.size(), 1u);
        const auto& labels = sheet.pages[0].labels;
        const std::string what = std::to_string(c.columns) + "x" + std::to_string(c.rows) + " gap " +
                                 std::to_string(c.gap) + " margin " + std::to_string(c.margin);
        EXPECT_DOUBLE_EQ(labels[0].box.x, c.margin) << what;
        EXPECT_DOUBLE_EQ(labels[0].box.y, c.margin) << what;
        // Stops before the last label, which has nothing after it.
        for (std::size_t i = 0; i + 1 < labels.size(); ++i) {
            const mmrect& a = labels[i].box;
            // With three columns, label 2 gives (2 + 1) % 3 == 0: the next one starts a new row
            // and is no right-hand neighbour.
            const bool rowend = (i + 1) % static_cast<std::size_t>(c.columns) == 0;
            const mmrect& next = labels[i + 1].box;
            if (!rowend) {
                EXPECT_NEAR(next.x - (a.x + a.width), c.gap, 1e-9) << what << " after " << i;
            }
            // Labels of the bottom row have none below them.
            if (i + static_cast<std::size_t>(c.columns) < labels.size()) {
                const mmrect& below = labels[i + static_cast<std::size_t>(c.columns)].box;
                EXPECT_NEAR(below.y - (a.y + a.height), c.gap, 1e-9) << what << " below " << i;
            }
        }
        // The last label ends at the margin on the far side.
        EXPECT_NEAR(labels.back().box.x + labels.back().box.width, 210 - c.margin, 1e-9) << what;
        EXPECT_NEAR(labels.back().box.y + labels.back().box.height, 297 - c.margin, 1e-9) << what;
    }
}

// On a roll the page is the label itself, so three films make three pages with no margin or gap
// between labels.
TEST(labelsheet, a_roll_puts_each_label_on_a_page_of_its_size) {
    const labelsheet sheet = layoutlabels(labelpaper::roll(50, 30), films(3));
    EXPECT_EQ(sheet.pagewidth, 50);
    EXPECT_EQ(sheet.pageheight, 30);
    ASSERT_EQ(sheet.pages.size(), 3u);
    for (const auto& p : sheet.pages) {
        ASSERT_EQ(p.labels.size(), 1u);
        EXPECT_TRUE(inside(p.labels[0].barsbox, {0, 0, 50, 30}));
    }
}

// A module is the narrowest bar or space. Code 128 asks for 10 blank modules on both sides, and
// barsbox holds the bars without them, so the room is measured from its edges to those of the
// label.
TEST(labelsheet, bars_leave_quiet_zones_and_keep_a_module_a_scanner_reads) {
    const labelsheet sheet = layoutlabels(labelpaper::a4(), {{"F0000001", "x"}});
    // at() throws if the code was refused, where [] would read past the end.
    const placedlabel& l = sheet.pages.at(0).labels.at(0);
    const double module = l.barsbox.width / l.bars.modules;
    EXPECT_GE(module, 0.19);
    EXPECT_LE(module, 0.5);
    EXPECT_GE(l.barsbox.x - l.box.x, 10 * module);
    EXPECT_GE(l.box.x + l.box.width - (l.barsbox.x + l.barsbox.width), 10 * module);
}

// Refused items keep their order and take up no place: F2 moves up to the second label of the
// page.
TEST(labelsheet, codes_no_barcode_can_carry_are_set_apart_and_the_rest_printed) {
    const labelsheet sheet =
        layoutlabels(labelpaper::a4(), {{"F1", "英雄"}, {"影片一", "中文编号"}, {"", "无编号"}, {"F2", "无间道"}});
    ASSERT_EQ(sheet.refused.size(), 2u);
    EXPECT_EQ(sheet.refused[0].code, "影片一");
    EXPECT_EQ(sheet.refused[1].code, "");
    ASSERT_EQ(sheet.count(), 2u);
    EXPECT_EQ(sheet.pages[0].labels[1].code, "F2");
    // A code too long for its label is refused rather than printed too fine to read.
    EXPECT_EQ(layoutlabels(labelpaper::roll(20, 10), {{std::string(40, 'A'), "长"}}).refused.size(), 1u);
}

TEST(labelsheet, code128_gives_bars_for_latin_text_and_nothing_for_chinese) {
    const auto bars = code128("F0000001");
    // Must stop the test here, since the bars are read through it below.
    ASSERT_TRUE(bars);
    EXPECT_GT(bars->modules, 50);
    EXPECT_GT(bars->bars.size(), 10u);
    for (const auto& b : bars->bars) {
        EXPECT_GE(b.x, 0);
        // Positions are counted in modules; no bar may reach past the symbol's full width.
        EXPECT_LE(b.x + b.width, bars->modules + 1e-6);
    }
    EXPECT_FALSE(code128("英雄"));
    EXPECT_FALSE(code128(""));
}

// An empty file gives the default sheet, and a section that names just the paper gets default
// sizes. Settings of another section do not disturb the reading.
TEST(labelsettings, the_labels_section_names_the_paper) {
    struct row {
        const char* ini;
        bool sheet;
        int columns, rows;
        double width, height;
    };
    // The sizes follow from the page: by default the height is 297 less two margins of 5 and seven
    // gaps of 2, over 8 rows, or 34.125 mm. With margin 10 and no gap, two columns are (210 - 20)
    // / 2 = 95 mm wide.
    const row rows[] = {
        {"", true, 3, 8, 200.0 / 3 - 4.0 / 3, (287.0 - 14) / 8},
        {"[labels]\ncolumns=2\nrows=5\nmargin=10\ngap=0\n", true, 2, 5, 95, 277.0 / 5},
        {"[labels]\npaper=roll\nwidth=60\nheight=40\n", false, 1, 1, 60, 40},
        {"[database]\npassword=x\n[labels]\npaper=roll\n", false, 1, 1, 50, 30},
    };
    for (const auto& r : rows) {
        tempfolder folder;
        writeini(folder.path(), r.ini);
        const labelpaper p = readlabelpaper(folder.path());
        EXPECT_EQ(p.sheet, r.sheet) << r.ini;
        EXPECT_EQ(p.columns, r.columns) << r.ini;
        EXPECT_EQ(p.rows, r.rows) << r.ini;
        EXPECT_NEAR(p.labelwidth, r.width, 1e-9) << r.ini;
        EXPECT_NEAR(p.labelheight, r.height, 1e-9) << r.ini;
    }
}

TEST(labelsettings, a_setting_that_is_no_paper_is_refused_in_words) {
    // Some are wrong in themselves, such as a word for a number, zero or a negative margin. Others
    // leave too little of the paper: 20 columns with the default margin and gap come to 8.1 mm a
    // label, and 40 rows with margin 50 to about 3 mm.
    const char* bad[] = {
        "[labels]\ncolumns=three\n", "[labels]\ncolumns=0\n",           "[labels]\npaper=A3\n",
        "[labels]\ncolumns=20\n",    "[labels]\npaper=roll\nwidth=5\n", "[labels]\nrows=40\nmargin=50\n",
        "[labels]\nmargin=-1\n",
    };
    for (const char* ini : bad) {
        tempfolder folder;
        writeini(folder.path(), ini);
        try {
            readlabelpaper(folder.path());
            ADD_FAILURE() << "accepted: " << ini;
        } catch (const std::runtime_error& e) {
            // The text must name the file and the section, so that the user knows where to look.
            // An error of another type is not caught here and fails the test.
            EXPECT_NE(std::string(e.what()).find("rentora.ini 的 [labels] 一节"), std::string::npos) << e.what();
        }
    }
}

// The films are stored as F2, F1 but come back in the order asked for. "f1" finds F1, and the
// label carries the stored spelling, not the typed one.
TEST(labelsources, the_numbers_asked_for_in_their_order_by_the_case_rule_and_the_missing_apart) {
    testdb t;
    t.addfilm("F2", "无间道");
    t.addfilm("F1", "英雄");
    t.exec("insert into 客户 (客户号, 客户姓名) values ('0001', '张三'), ('0002', '李四')");
    std::vector<std::string> missing;
    const auto films = labelsof(t.db(), labelkind::films, {"f1", "X9", "F2"}, missing);
    ASSERT_EQ(films.size(), 2u);
    EXPECT_EQ(films[0].code, "F1");
    EXPECT_EQ(films[0].caption, "英雄");
    EXPECT_EQ(films[1].caption, "无间道");
    EXPECT_EQ(missing, std::vector<std::string>{"X9"});

    // Emptied so that X9 from the films cannot pass for a missing member.
    missing.clear();
    const auto cards = labelsof(t.db(), labelkind::members, {"0002"}, missing);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].caption, "李四");
    EXPECT_TRUE(missing.empty());
}

// Both kinds are stored in the wrong order on purpose: the result is sorted by number, and the
// film with an empty number gets no label.
TEST(labelsources, every_film_and_every_member_by_number_without_the_numberless) {
    testdb t;
    t.addfilm("F2", "无间道");
    t.addfilm("F1", "英雄");
    t.exec("insert into 影片资料 (影片编号, 影片名称) values ('', '无编号')");
    t.exec("insert into 客户 (客户号, 客户姓名) values ('0002', '李四'), ('0001', '张三')");
    const auto films = everylabel(t.db(), labelkind::films);
    ASSERT_EQ(films.size(), 2u);
    EXPECT_EQ(films[0].code, "F1");
    EXPECT_EQ(films[1].code, "F2");
    const auto cards = everylabel(t.db(), labelkind::members);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].caption, "张三");
}

namespace {

// An empty number and a Null one count alike as no number. What is handed back is the name, since
// there is no number to show; a row with neither appears as an empty text, so the list still tells
// how many rows were left out.
TEST(labelsources, the_rows_of_no_number_are_named_apart_in_the_same_reading) {
    testdb t;
    t.addfilm("F1", "英雄");
    t.exec("insert into 影片资料 (影片编号, 影片名称) values ('', '无编号'), (null, '空编号'), (null, null)");
    t.exec("insert into 客户 (客户号, 客户姓名) values ('0001', '张三'), ('', '李四')");
    std::vector<std::string> numberless;
    const auto films = everylabel(t.db(), labelkind::films, &numberless);
    ASSERT_EQ(films.size(), 1u);
    EXPECT_EQ(numberless, (std::vector<std::string>{"无编号", "空编号", ""}));
    numberless.clear();
    EXPECT_EQ(everylabel(t.db(), labelkind::members, &numberless).size(), 1u);
    EXPECT_EQ(numberless, std::vector<std::string>{"李四"});
}

}  // namespace
