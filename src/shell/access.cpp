#include "shell/access.h"

#include "data/dblink.h"

namespace rentora {

bool issenior(dblink& link, const std::string& curadmin) {
    dbclose closer(link);
    link.opendb("select * from 管理员 where 名字 = ?", {dbvalue(curadmin)});
    return !link.myrec.eof() && link.myrec.text("级别") == senior_level;
}

}  // namespace rentora
