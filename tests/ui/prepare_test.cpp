// The window the start shows while it migrates the file or rebuilds the name
// index: what it does now and how far it is.
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "ui/prepareview.h"

using namespace rentora;

namespace {

QWidget* preparewindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "prepare" && w->isVisible()) return w;
    }
    return nullptr;
}

}  // namespace

class preparetest : public QObject {
    Q_OBJECT

private slots:
    // Each step told by the work shows while the work goes on, read off the
    // window as a person sees it; the window is gone once the work is done.
    void each_step_shows_its_words_and_the_bar_moves() {
        struct step {
            int done, total;
            const char* what;
        };
        const step steps[] = {{0, 0, "正在把数据库转换为新的加密格式"},
                              {1, 4, "正在为影片资料的名称建立检索"},
                              {3, 4, "正在为客户的名称建立首字母"}};
        std::atomic<int> told{-1}, seen{-1};
        QStringList texts;
        QList<int> values, maxima;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            const int at = told.load();
            if (at < 0 || seen.load() == at) return;
            QWidget* w = preparewindow();
            if (w == nullptr) return;
            auto* bar = w->findChild<QProgressBar*>("preparebar");
            auto* what = w->findChild<QLabel*>("preparewhat");
            if (what->text() != QString(steps[at].what) + "……") return;  // not drawn yet
            texts << what->text();
            values << bar->value();
            maxima << bar->maximum();
            QCOMPARE(bar->accessibleName(), QString("进度"));
            seen = at;
        });
        look.start(5);
        ui::run_prepare([&](const startprogress& progress) {
            for (int i = 0; i < 3; ++i) {
                progress(steps[i].done, steps[i].total, steps[i].what);
                told = i;
                while (seen.load() != i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        look.stop();
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts[1], QString("正在为影片资料的名称建立检索……"));
        QCOMPARE(maxima, (QList<int>{0, 4, 4}));  // no known length first: a busy bar
        QCOMPARE(values[1], 1);
        QCOMPARE(values[2], 3);
        QVERIFY(preparewindow() == nullptr);
    }

    void a_failure_of_the_work_reaches_the_caller_and_the_window_goes() {
        bool thrown = false;
        try {
            ui::run_prepare([](const startprogress&) { throw std::runtime_error("盘坏了"); });
        } catch (const std::runtime_error& e) {
            thrown = std::string(e.what()) == "盘坏了";
        }
        QVERIFY(thrown);
        QVERIFY(preparewindow() == nullptr);
    }
};

QTEST_MAIN(preparetest)
#include "prepare_test.moc"
