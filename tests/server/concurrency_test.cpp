// Several counters on one server at once: no update is lost and every unique rule holds.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <barrier>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "admins/mangerdesk.h"
#include "catalogue/cdmdesk.h"
#include "counter/counter.h"
#include "counter/undo.h"
#include "counterpc.h"
#include "engine/server/pgschema.h"
#include "picks.h"
#include "store/dblink.h"
#include "store/passwords.h"
#include "store/searchindex.h"
#include "store/upgrade.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::counterpc;
using rentora::testing::names;
using rentora::testing::testdb;

namespace {

const char* const films[][2] = {{"F1", "英雄"}, {"F2", "无间道"}, {"F3", "大话西游"}, {"F4", "Matrix"}};
// Small against 10,000 actions, so the stock can run below zero; the sums checked at the end hold
// there too.
constexpr long long initial_stock = 50;

struct tally {
    long long sold = 0, rented = 0, returned = 0;
};

// Eight threads, each a counter of its own, sell, rent and take back at random and tally what they
// were told. The tallies of all counters are then compared with the stock, the open rentals and
// the journal, which agree only if no action was lost, doubled or wrongly reported.
TEST(counters, eight_at_once_keep_stock_and_rentals_whole) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    for (const auto& f : films) t.addfilm(f[0], f[1], initial_stock);
    constexpr int pcs = 8, actions = 1250;  // 10,000 in all
    // Sized before the threads start, and each thread touches just its own element, so no lock is
    // needed; the main thread reads it after the joins. The counter of unexpected messages is
    // shared and therefore atomic.
    std::vector<std::map<std::string, tally>> done(pcs);
    std::atomic<int> unexpected{0};
    std::vector<std::thread> threads;
    for (int pc = 0; pc < pcs; ++pc) {
        threads.emplace_back([&, pc] {
            counterpc me(t);
            counterform form;
            dblink link(me.db);
            counterdesk desk(me.ctx, form, link);
            // A fixed seed for each counter, 1 for the first and 7920 for the second, gives them
            // different sequences that repeat from run to run. The order in which the threads meet
            // still varies.
            std::mt19937 random(static_cast<unsigned>(pc) * 7919u + 1u);
            // Each counter serves a customer of its own, so a return can close only a rental made
            // at the same counter.
            const std::string customer = "客户" + std::to_string(pc);
            for (int i = 0; i < actions; ++i) {
                const auto& film = films[random() % 4];
                const int kind = static_cast<int>(random() % 3);
                const char* op = kind == 0 ? "销售光盘" : kind == 1 ? "出租光盘" : "归还光盘";
                form.Label1.text = op;
                form.txtselect = {control{film[1]}, control{customer}};
                form.txtinfo[0].text = film[0];
                // Cleared so that a click which says nothing cannot be counted by the message of
                // the one before.
                me.msg.clear();
                desk.label1_click();
                const std::string said = me.msg.last();
                auto& mine = done[pc][film[0]];
                // Counted by what the clerk was told, not by what the database holds. A return
                // with nothing on loan is a normal answer here and is not tallied; any other
                // message is unexpected.
                if (said == "销售光盘成功！！！")
                    ++mine.sold;
                else if (said == "出租光盘成功！！！")
                    ++mine.rented;
                else if (said == "归还光盘成功！！！")
                    ++mine.returned;
                else if (said != "此用户没租盘或已还盘！！！")
                    ++unexpected;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(unexpected.load(), 0);
    long long actions_done = 0;
    for (const auto& f : films) {
        tally all;
        for (const auto& pc : done) {
            if (auto it = pc.find(f[0]); it != pc.end()) {
                all.sold += it->second.sold;
                all.rented += it->second.rented;
                all.returned += it->second.returned;
            }
        }
        actions_done += all.sold + all.rented + all.returned;
        const long long out =
            std::stoll(t.value("select count(*) from 客户日志 where 影片编号 = ?", {dbvalue(std::string(f[0]))}));
        const long long stock =
            std::stoll(t.value("select 总数 from 影片资料 where 影片编号 = ?", {dbvalue(std::string(f[0]))}));
        EXPECT_EQ(out, all.rented - all.returned) << f[0];
        // Each disc is in stock, out or sold. With 30 sold, 40 rented and 35 returned, 5 are out
        // and the stock is 50 - 30 - 40 + 35 = 15, and 15 + 5 + 30 gives 50 again. A lost update
        // of the stock would break the sum.
        EXPECT_EQ(stock + out + all.sold, initial_stock) << f[0];
    }
    // Sales and rentals are about two thirds of the 10,000 actions and are not refused for lack of
    // stock, so a lower figure would mean the sums above were checked on too little work.
    EXPECT_GT(actions_done, 5000);
    // Every action done has its one line in the journal, and nothing else has one.
    EXPECT_EQ(std::stoll(t.value("select count(*) from 交易记录")), actions_done);
    long long journalled_sales = 0, told_sales = 0;
    for (const auto& pc : done) {
        for (const auto& [film, tl] : pc) told_sales += tl.sold;
    }
    journalled_sales = std::stoll(t.value("select count(*) from 交易记录 where 交易类型 = '销售'"));
    EXPECT_EQ(journalled_sales, told_sales);
}

// Two counters clicking the same action on the same film at the same moment,
// many times over; gives what each was told, round by round.
std::vector<std::array<std::string, 2>> race(testdb& t, const char* op, const std::array<std::string, 2>& customers,
                                             const std::function<void(int)>& before) {
    std::vector<std::array<std::string, 2>> said;
    for (int round = 0; round < 20; ++round) {
        // Puts the data back on the main thread while no counter is running, so each round starts
        // from the same state.
        before(round);
        std::barrier start(2);
        std::array<std::string, 2> told;
        std::vector<std::thread> threads;
        for (int pc = 0; pc < 2; ++pc) {
            // The round's variables are captured by reference, which holds because both threads
            // are joined before the round ends. Each thread writes its own element of told.
            threads.emplace_back([&, pc] {
                counterpc me(t);
                counterform form;
                dblink link(me.db);
                counterdesk desk(me.ctx, form, link);
                form.Label1.text = op;
                form.txtselect = {control{"英雄"}, control{customers[static_cast<std::size_t>(pc)]}};
                form.txtinfo[0].text = "F1";
                // Everything slow, such as setting up the counter and its form, is done by now, so
                // the two clicks start as close together as possible.
                start.arrive_and_wait();
                desk.label1_click();
                told[static_cast<std::size_t>(pc)] = me.msg.last();
            });
        }
        for (auto& th : threads) th.join();
        said.push_back(told);
    }
    return said;
}

long long number(testdb& t, const std::string& sql) { return std::stoll(t.value(sql)); }

TEST(counters, two_renting_the_last_disc_at_once_each_take_one) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 1);
    const auto said = race(t, "出租光盘", {"客户甲", "客户乙"}, [&](int) {
        t.exec("update 影片资料 set 总数 = 1");
        t.exec("delete from 客户日志");
        t.exec("delete from 交易记录");
    });
    // The stock has no lower bound, so both rentals go through; neither may be lost.
    for (const auto& told : said) {
        EXPECT_EQ(told[0], "出租光盘成功！！！");
        EXPECT_EQ(told[1], "出租光盘成功！！！");
    }
    // The stock is set to 1 before each round, so two rentals leave -1. If one had overwritten the
    // other's change it would be 0.
    EXPECT_EQ(number(t, "select 总数 from 影片资料"), -1);
    EXPECT_EQ(number(t, "select count(*) from 客户日志"), 2);
    EXPECT_EQ(number(t, "select count(*) from 交易记录 where 交易类型 = '出租'"), 2);
}

TEST(counters, two_taking_back_one_rental_at_once_close_it_once) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 0);
    // Both counters act for the same customer, and there is one open rental between them.
    const auto said = race(t, "归还光盘", {"客户甲", "客户甲"}, [&](int) {
        t.exec("update 影片资料 set 总数 = 0");
        t.exec("delete from 交易记录");
        // Written straight into the table, so the rental has no journal line and the count of
        // returns below sees only what the two clicks added.
        t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('客户甲', 'F1', '2026-12-01')");
    });
    for (const auto& told : said) {
        const int back = (told[0] == "归还光盘成功！！！") + (told[1] == "归还光盘成功！！！");
        const int refused = (told[0] == "此用户没租盘或已还盘！！！") + (told[1] == "此用户没租盘或已还盘！！！");
        // Checked for each round; the figures after the loop show just the last one, as the data
        // is reset before every round.
        EXPECT_EQ(back, 1) << told[0] << " / " << told[1];
        EXPECT_EQ(refused, 1) << told[0] << " / " << told[1];
    }
    EXPECT_EQ(number(t, "select 总数 from 影片资料"), 1);
    EXPECT_EQ(number(t, "select count(*) from 客户日志"), 0);
    EXPECT_EQ(number(t, "select count(*) from 交易记录 where 交易类型 = '归还'"), 1);
}

// A film deleted from the catalogue has no row to lock: the rental's own row
// lock is what keeps two counters from closing it twice.
TEST(counters, two_taking_back_one_rental_of_a_deleted_film_close_it_once) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    const auto said = race(t, "归还光盘", {"客户甲", "客户甲"}, [&](int) {
        t.exec("delete from 影片资料");
        t.exec("delete from 交易记录");
        t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('客户甲', 'F1', '2026-12-01')");
    });
    for (const auto& told : said) {
        // The return still succeeds, and the message adds that the film is no longer in the
        // catalogue, so its stock could not be changed.
        const std::string gone = "归还光盘成功！！！\n此影片已不在光盘资料中，影片总数无法更改。";
        const int back = (told[0] == gone) + (told[1] == gone);
        const int refused = (told[0] == "此用户没租盘或已还盘！！！") + (told[1] == "此用户没租盘或已还盘！！！");
        EXPECT_EQ(back, 1) << told[0] << " / " << told[1];
        EXPECT_EQ(refused, 1) << told[0] << " / " << told[1];
    }
    EXPECT_EQ(number(t, "select count(*) from 客户日志"), 0);
    EXPECT_EQ(number(t, "select count(*) from 交易记录 where 交易类型 = '归还'"), 1);
}

TEST(counters, two_seniors_undoing_one_sale_at_once_undo_it_once) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 5);
    // Both sessions are given this one account's row, so the two undos differ in nothing but their
    // counter.
    const long long senior = std::stoll(t.value("select rowid from 管理员 limit 1"));
    for (int round = 1; round <= 20; ++round) {
        {
            counterpc me(t);
            counterform form;
            dblink link(me.db);
            counterdesk desk(me.ctx, form, link);
            form.Label1.text = "销售光盘";
            form.txtselect = {control{"英雄"}, control{"客户甲"}};
            form.txtinfo[0].text = "F1";
            desk.label1_click();
            ASSERT_EQ(me.msg.last(), "销售光盘成功！！！");
        }
        // The highest number belongs to the sale just made, since nothing else is selling. Earlier
        // sales stay in the journal, already undone.
        const long long line = std::stoll(t.value("select max(rowid) from 交易记录 where 交易类型 = '销售'"));
        std::barrier start(2);
        // The elements of an array of bool are separate objects that two threads may write at
        // once; a vector<bool> may pack them into one byte, which would be a data race.
        std::array<bool, 2> undone{};
        std::array<std::string, 2> told;
        std::vector<std::thread> threads;
        for (int pc = 0; pc < 2; ++pc) {
            threads.emplace_back([&, pc] {
                counterpc me(t);
                me.shared.adminrow = senior;
                undodesk desk(me.ctx);
                start.arrive_and_wait();
                undone[static_cast<std::size_t>(pc)] = desk.line_click(line);
                told[static_cast<std::size_t>(pc)] = me.msg.last();
            });
        }
        for (auto& th : threads) th.join();
        EXPECT_EQ(undone[0] + undone[1], 1) << "round " << round;
        // The one who came second is told why, whether it saw the first's undo
        // before its question or only under the line's lock after it.
        EXPECT_EQ(told[undone[0] ? 1 : 0], "这一笔交易已经撤销过了，不能重复撤销！！！") << "round " << round;
        // Each round sells one and undoes it once: the stock is as it was.
        EXPECT_EQ(number(t, "select 总数 from 影片资料"), 5) << "round " << round;
        // The undo records are not cleared between rounds, so after round n there must be exactly
        // n; a double undo would leave one too many.
        EXPECT_EQ(number(t, "select count(*) from 撤销记录"), round);
    }
}

TEST(counters, two_clerks_adding_one_film_number_at_once_make_one_film) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    for (int round = 0; round < 20; ++round) {
        // A new number for each round, so a refusal can only come from the other clerk and not
        // from an earlier film.
        const std::string number = "N" + std::to_string(round);
        std::barrier start(2);
        std::vector<std::string> said(2);
        std::vector<std::thread> threads;
        for (int pc = 0; pc < 2; ++pc) {
            threads.emplace_back([&, pc] {
                counterpc me(t);
                me.shared.curop = "添加光盘";
                cdmdesk screen(me.ctx);
                screen.load();
                // The two entries share the number but not the title, so it is the number alone
                // that they collide on.
                const std::vector<std::string> texts = {
                    number, "片" + number + "-" + std::to_string(pc), "导演", "1993", "171", "5", "30", "2", "介绍"};
                for (int i = 0; i < 9; ++i) screen.form.txtinfo[i].text = texts[i];
                screen.form.Combo2.text = "剧情";
                screen.form.Combo3.text = "DVD";
                screen.form.Combo4.text = "国语";
                start.arrive_and_wait();
                screen.qd_click();
                said[pc] = me.msg.last();
            });
        }
        for (auto& th : threads) th.join();
        EXPECT_EQ(t.value("select count(*) from 影片资料 where 影片编号 = ?", {dbvalue(number)}), "1");
        // Exactly one clerk must be told that the number is taken. Two refusals would mean a clerk
        // was misinformed about the film that was kept, and none that a failure was hidden or
        // shown as something else.
        const int refused = (said[0] == "已经有这个影片编号了！！！") + (said[1] == "已经有这个影片编号了！！！");
        EXPECT_EQ(refused, 1) << said[0] << " / " << said[1];
    }
}

TEST(counters, two_seniors_demoting_each_other_leave_one_senior) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    const std::string hash = hashpw("pw", pwcost::minimum());
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('老李', ?, '高级管理员', ?)",
           {dbvalue(hash), dbvalue(hash)});
    // Taken out so that 老李 and 老王 are the only seniors; with a third, both demotions could rightly
    // go through. 老李 is added first, so the table has a senior throughout.
    t.exec("delete from 管理员 where 名字 = ?", {dbvalue(std::string(testdb::admin))});
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('老王', ?, '高级管理员', ?)",
           {dbvalue(hash), dbvalue(hash)});
    const long long rows[] = {std::stoll(t.value("select rowid from 管理员 where 名字 = '老李'")),
                              std::stoll(t.value("select rowid from 管理员 where 名字 = '老王'"))};
    for (int round = 0; round < 20; ++round) {
        // The round before left one of them demoted, so both are made senior again.
        t.exec("update 管理员 set 级别 = '高级管理员'");
        std::barrier start(2);
        std::vector<std::thread> threads;
        const char* names[] = {"老李", "老王"};
        for (int pc = 0; pc < 2; ++pc) {
            threads.emplace_back([&, pc] {
                counterpc me(t);
                me.shared.curop = "修改管理员";
                // Each counter is logged in as one of the two.
                me.shared.curadmin = names[pc];
                me.shared.adminrow = rows[pc];
                mangerdesk screen(me.ctx);
                const std::string other = names[1 - pc];
                screen.txtselect[0].text = other;
                // Loads the other's account before the barrier, so both screens are filled while
                // both are still senior. What they show is out of date for whichever confirms
                // second.
                screen.search_click();
                screen.Combo1.text = "普通管理员";
                start.arrive_and_wait();
                screen.qd_click();
            });
        }
        for (auto& th : threads) th.join();
        // A count of 0 would mean that each counter still saw the other senior and both demotions
        // went through; 2 would mean that neither did.
        EXPECT_EQ(t.value("select count(*) from 管理员 where 级别 = '高级管理员'"), "1") << "round " << round;
    }
}

// The name queue: each write fills the initials of the names its own
// transaction queued; a sale at another counter meanwhile, which queues none,
// neither takes them nor a name another program renamed, which waits for the
// next start. A server whose queuing trigger predates the flag it raises for
// its transaction's commit gets the flag at start, or no rename would be filled.
TEST(counters, each_commit_fills_its_own_names_and_a_sale_leaves_the_rest) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    RENTORA_OWNER_ONLY(t);
    t.addfilm("F1", "英雄");
    t.addfilm("F2", "无间道");
    // Puts back a trigger that queues the row and does nothing more, as a server set up earlier
    // would have it. The upgrade that follows has to replace it.
    t.exec(
        "create or replace function \"检索入队\"() returns trigger language plpgsql as $body$ begin "
        "if TG_OP = 'DELETE' then insert into \"检索待办\" (\"表\", \"行号\") values (TG_TABLE_NAME, old.rowid); "
        "return old; end if; insert into \"检索待办\" (\"表\", \"行号\") values (TG_TABLE_NAME, new.rowid); "
        "return new; end $body$");
    upgrade_server_schema(t.db());
    {
        // Another program renames a film and commits without filling anything.
        auto other = t.db().connect();
        other->execute("BEGIN");
        other->execute("update 影片资料 set 影片名称 = '银行家' where 影片编号 = 'F2'");
        other->execute("COMMIT");
    }
    counterpc renamer(t), seller(t);
    // Left open on purpose: the sale below begins and commits while this rename is still
    // uncommitted.
    dbtxn rename(renamer.db, writescope::rows);
    renamer.db.transaction_connection()->execute("update 影片资料 set 影片名称 = '大话西游' where 影片编号 = 'F1'");
    {
        dbtxn sale(seller.db, writescope::rows);
        seller.db.transaction_connection()->execute("update 影片资料 set 总数 = 总数 - 1 where 影片编号 = 'F2'");
        sale.commit();
    }
    // Read from outside both transactions, so the queued F1 is not visible yet. The 1 is the other
    // program's rename of F2, which the sale left alone although it changed the same film.
    EXPECT_EQ(t.value("select count(*) from 检索待办"), "1");
    rename.commit();
    // The letters are the initials of the new title, da hua xi you. Finding it shows that the
    // commit filled the index itself, without a refresh.
    EXPECT_EQ(names(pick_names(t.db(), "影片名称", "dhxy")), std::vector<std::string>{"大话西游"});
    EXPECT_TRUE(pick_names(t.db(), "影片名称", "yhj").empty());
    // The entry for F1 is used up and F2's still waits, so the commit took no more than its own.
    EXPECT_EQ(t.value("select count(*) from 检索待办"), "1");
    // Does the work of the next start: it fills what is still queued, after which yhj finds the
    // renamed film and the queue is empty.
    refresh_search_index(t.db());
    EXPECT_EQ(names(pick_names(t.db(), "影片名称", "yhj")), std::vector<std::string>{"银行家"});
    EXPECT_EQ(t.value("select count(*) from 检索待办"), "0");
}

}  // namespace
