#include "engine/server/serverlend.h"

#include "data/dberror.h"
#include "engine/server/serverengine.h"

namespace rentora {

std::shared_ptr<dbconn> lend(const std::shared_ptr<pgsession>& session) {
    return std::shared_ptr<dbconn>(new serverengine(session), [](dbconn* conn) {
        auto* engine = static_cast<serverengine*>(conn);
        try {
            engine->session().rollback();
        } catch (const dberror&) {
            // A session the server dropped is replaced at the next action.
        }
        delete engine;
    });
}

}  // namespace rentora
