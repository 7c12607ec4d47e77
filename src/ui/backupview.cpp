#include "shell/backup.h"
#include "ui/screens.h"

namespace rentora::ui {

// The folder picker and the messages go through the context's ports; the
// copy itself needs no widget.
void run_backup(QWidget*, context& ctx) { dbcopy(ctx).backup(); }

void run_restore(QWidget*, context& ctx) { dbcopy(ctx).restore(); }

}  // namespace rentora::ui
