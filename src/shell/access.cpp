#include "shell/access.h"

#include "data/dblink.h"

namespace rentora {

bool issenior(dblink& link, long long adminrow) {
    if (adminrow <= 0) return false;
    dbclose closer(link);
    link.opendb("select * from 管理员 where rowid = ?", {dbvalue(adminrow)});
    return !link.myrec.eof() && link.myrec.text("级别") == senior_level;
}

}  // namespace rentora
