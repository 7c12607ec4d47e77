// import: brings a shop's old Access cd.mdb into a new file of this program.
#include <cstdlib>
#include <iostream>

#include "commands.h"
#include "data/store.h"
#include "import/import.h"

using namespace rentora;

namespace rentoradb {

void cmd_import(cmdcontext& ctx) {
    auto& a = ctx.a;
    importoptions o;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--force") o.force = true;
        else if (w == "--renumber") o.renumber = true;
        else if (w == "--skip-bad") o.skipbad = true;
        else if (w == "--codepage") o.codepage = a.value(w);
        else if (!w.empty() && w[0] == '-') fail("import: unknown option " + w, 2);
        else if (o.source.empty()) o.source = w;
        else fail("import takes one OLD.mdb, not also " + w, 2);
    }
    if (o.source.empty()) fail("import needs the OLD.mdb to read", 2);
    o.progress = [](const std::string& line) { std::cerr << "rentora-db: " << line << "\n"; };
    try {
        const importreport report = import_jet(ctx.db, o);
        for (const auto& line : report.lines()) std::cout << line << "\n";
        std::cerr << "rentora-db: 已导入到 " << ctx.db.file().string() << "\n";
    } catch (const importerror& e) {
        std::cerr << "rentora-db: " << e.what() << "\n";
        for (const auto& line : e.details()) std::cerr << "  " << line << "\n";
        std::exit(1);
    }
}

}  // namespace rentoradb
