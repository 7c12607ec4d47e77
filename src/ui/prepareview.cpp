/*
 * Runs long start-up work on a second thread while the calling thread keeps a small progress
 * window drawn. The two meet only in `told`: the work writes its latest step there and the loop
 * copies it to the widgets about every few dozen milliseconds. Steps that follow each other faster
 * than that are overwritten unseen.
 */
#include "ui/prepareview.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <chrono>
#include <future>
#include <mutex>
#include <string>

#include "ui/busy.h"

namespace rentora::ui {

namespace {

// The last step told, handed from the work's thread to the window's.
struct told {
    // Must be held for each read or write of the three fields below while the work is running.
    std::mutex guard;
    int done = 0;
    int total = 0;
    std::string what = "正在准备数据库";
};

}  // namespace

void run_prepare(const std::function<void(const startprogress&)>& work) {
    QDialog window(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window.setObjectName("prepare");
    window.setWindowTitle("Rentora");
    window.setAccessibleName("正在准备数据库");
    auto* head = new QLabel("正在准备数据库，请稍候……", &window);
    head->setObjectName("preparehead");
    auto* what = new QLabel(&window);
    what->setObjectName("preparewhat");
    auto* bar = new QProgressBar(&window);
    bar->setObjectName("preparebar");
    bar->setAccessibleName("进度");
    bar->setRange(0, 0);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(head);
    layout->addWidget(what);
    layout->addWidget(bar);
    window.setMinimumWidth(420);
    window.show();
    busy cursor;

    // Declared before `result`, so it is destroyed after it. The future of `std::async` waits for
    // its thread when destroyed, so the work never outlives the state it refers to, even if the
    // loop throws.
    told state;
    auto result = std::async(std::launch::async, [&] {
        // This callback runs on the work's thread, so it must not touch a widget.
        work([&](int done, int total, const std::string& now) {
            std::lock_guard<std::mutex> lock(state.guard);
            state.done = done;
            state.total = total;
            state.what = now;
        });
    });
    do {
        {
            std::lock_guard<std::mutex> lock(state.guard);
            // A step of no known length shows as a busy bar.
            bar->setRange(0, state.total);
            // With a total of 12 and 3 done the bar stands at a quarter.
            bar->setValue(state.total == 0 ? 0 : state.done);
            what->setText(QString::fromStdString(state.what) + "……");
        }
        // Nothing of the program is open to input yet: only drawing.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    } while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
    window.hide();
    // Rethrows on this thread whatever the work threw, which is why the window is hidden first.
    result.get();
}

}  // namespace rentora::ui
