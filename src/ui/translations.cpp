#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace rentora::ui {

namespace {

// The words of Qt's folder picker that Qt's own Chinese leaves out: the file
// type column says "Folder" otherwise.
class pickergaps : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        static const std::pair<const char*, const char*> words[] = {
            {"Folder", "文件夹"}, {"Drive", "驱动器"}, {"File", "文件"}, {"Directory", "目录"}};
        for (const auto& [english, chinese] : words) {
            if (qstrcmp(source, english) == 0) return QString::fromUtf8(chinese);
        }
        return {};
    }
};

}  // namespace

bool loadqtchinese(QCoreApplication& app) {
    // qt_zh_CN gathers the translations of every Qt module that has one.
    auto* t = new QTranslator(&app);
    if (!t->load("qt_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    return QCoreApplication::installTranslator(t);
}

bool usechinese(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    QCoreApplication::installTranslator(new pickergaps(&app));
    return loadqtchinese(app);
}

}  // namespace rentora::ui
