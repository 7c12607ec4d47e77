#pragma once

// A PDF read back as a person's tools read it: the codes zbarimg decodes from
// its pages rendered by pdftoppm, and the text pdftotext finds. For the Qt
// tests only.
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

namespace rentora::testing {

inline QString runtool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every code on every page, sorted.
inline std::vector<std::string> pdfcodes(const QString& pdf) {
    QTemporaryDir pages;
    runtool("pdftoppm", {"-r", "300", "-gray", "-png", pdf, pages.filePath("p")});
    QStringList args{"-q", "--raw"};
    for (const QString& f : QDir(pages.path()).entryList({"*.png"}, QDir::Files, QDir::Name)) args << pages.filePath(f);
    std::vector<std::string> out;
    for (const QString& line : runtool("zbarimg", args).split('\n', Qt::SkipEmptyParts))
        out.push_back(line.toStdString());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string pdftext(const QString& pdf) { return runtool("pdftotext", {"-layout", pdf, "-"}).toStdString(); }

inline int pdfpages(const QString& pdf) {
    for (const QString& line : runtool("pdfinfo", {pdf}).split('\n')) {
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    }
    return -1;
}

}  // namespace rentora::testing
