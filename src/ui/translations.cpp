#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace rentora::ui {

bool loadqtchinese(QCoreApplication& app) {
    // qt_zh_CN gathers the translations of every Qt module that has one.
    auto* t = new QTranslator(&app);
    if (!t->load("qt_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    return QCoreApplication::installTranslator(t);
}

}  // namespace rentora::ui
