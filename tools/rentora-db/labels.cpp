// labels, cards: Code 128 labels of discs and member cards, into a PDF file.
#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <iostream>

#include "commands.h"
#include "labels/sources.h"
#include "printing/draw.h"
#include "reports/savedfile.h"

using namespace rentora;

namespace rentoradb {

namespace {

struct kindwords {
    const char* command;
    const char* number;  // the column the codes come from
    const char* things;
};

void run(cmdcontext& ctx, labelkind kind) {
    const kindwords w =
        kind == labelkind::films ? kindwords{"labels", "影片编号", "影片"} : kindwords{"cards", "客户号", "会员"};
    const std::string c = w.command;
    auto& a = ctx.a;
    std::vector<std::string> numbers;
    bool all = false, force = false;
    std::string pdf;
    while (a.more()) {
        const std::string word = a.next();
        if (word == "--all")
            all = true;
        else if (word == "--pdf")
            pdf = a.value(word);
        else if (word == "--force")
            force = true;
        else if (word.rfind("--", 0) == 0)
            fail(c + "：未知的选项 " + word, 2);
        else
            numbers.push_back(word);
    }
    if (pdf.empty()) fail(c + "：请用 --pdf FILE 给出要保存的 PDF 文件", 2);
    if (all == !numbers.empty()) fail(c + "：请给出" + w.number + "，或者用 --all 打印全部" + w.things, 2);
    // A pipe or a device under the name is no file --force could replace.
    if (const std::string why = unfit_target(pdf); !why.empty()) fail(why);
    if (!force && nametaken(pdf)) fail(pdf + " 已经存在；要替换它，请加上 --force");

    const labelpaper paper = readlabelpaper(ctx.folder);
    std::vector<std::string> missing, numberless;
    const std::vector<labelitem> items =
        all ? everylabel(ctx.db, kind, &numberless) : labelsof(ctx.db, kind, numbers, missing);
    if (!missing.empty()) {
        std::string list;
        for (const auto& m : missing) list += (list.empty() ? "" : "、") + m;
        fail(c + "：没有" + w.number + "为 " + list + " 的" + w.things + "，没有保存任何文件");
    }
    if (items.empty()) fail(c + "：没有任何" + w.things + "可以打印");
    const labelsheet sheet = layoutlabels(paper, items);
    if (sheet.pages.empty()) fail(c + "：所有的" + w.number + "都无法印成条码，没有保存任何文件");

    // The tool shows no window: Qt draws the PDF's text without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own notices (a runtime folder not set, and the like) are in English
    // and change nothing of the file: the tool's words are its own.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
        if (type == QtFatalMsg) std::abort();
    });
    bool written = false;
    {
        int argc = 1;
        char name[] = "rentora-db";
        char* argv[] = {name, nullptr};
        const QGuiApplication app(argc, argv);
        savedfile out(pdf);
        written = printing::labelspdf(out.temp().string(), sheet);
        if (written) out.put(force);
    }
    if (!written) fail(c + "：无法写入 " + pdf);
    std::cerr << "rentora-db: " << sheet.count() << " 张" << w.things << "标签（" << sheet.pages.size()
              << " 页）已保存到 " << pdf << "\n";
    // What was left out is told, and the sheet of the rest was written all
    // the same: a job that runs the tool reads success.
    if (!sheet.refused.empty()) {
        std::string list;
        for (const auto& r : sheet.refused) list += (list.empty() ? "" : "、") + r.code;
        std::cerr << "rentora-db: " << c << "：" << w.number << " " << list
                  << " 无法印成条码（只能用数字、英文字母和常用符号），已略过\n";
    }
    if (!numberless.empty()) {
        std::string list;
        for (const auto& n : numberless) list += (list.empty() ? "" : "、") + (n.empty() ? "（没有名称）" : n);
        std::cerr << "rentora-db: " << c << "：" << numberless.size() << " 个" << w.things << "没有" << w.number
                  << "，已略过：" << list << "\n";
    }
}

}  // namespace

void cmd_labels(cmdcontext& ctx) { run(ctx, labelkind::films); }
void cmd_cards(cmdcontext& ctx) { run(ctx, labelkind::members); }

}  // namespace rentoradb
