#include "engine/server/serverlend.h"

#include <libpq-fe.h>

#include "data/dberror.h"
#include "engine/server/serverengine.h"

namespace rentora {

std::shared_ptr<dbconn> lend(const std::shared_ptr<pgsession>& session) {
    return std::shared_ptr<dbconn>(new serverengine(session), [](dbconn* conn) {
        auto* engine = static_cast<serverengine*>(conn);
        pg_conn* pg = engine->session().handle();
        const auto state = pg != nullptr ? PQtransactionStatus(pg) : PQTRANS_UNKNOWN;
        if (state == PQTRANS_INTRANS || state == PQTRANS_INERROR || engine->session().intransaction()) {
            try {
                engine->session().execute("ROLLBACK");
            } catch (const dberror&) {
                // A session the server dropped is replaced at the next action.
            }
        }
        delete engine;
    });
}

}  // namespace rentora
