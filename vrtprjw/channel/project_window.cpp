/*
 * Passes construction straight to ItChild; the table holds just its empty closing entry, so event
 * lookups end in ItChild::Find.
 */
#include "vrtprjw/channel/project_window.h"

const TResponseTableEntry ApProjectWindow::table[] = {{}};

ApProjectWindow::ApProjectWindow(TWindow* parent, const char* title, TModule* module)
    : ItChild(parent, title, module) {}

const char* ApProjectWindow::GetClassName() { return "ApProjectWindow"; }

bool ApProjectWindow::Find(TEventInfo& info) { return SearchEntries(table, info) || ItChild::Find(info); }
