#pragma once

namespace folivex {

// Before the GUI starts: the windowing system the desktop code needs.
void choose_gui_platform();

// Before a command-line mode runs: its standard error reaches the console it was started
// from (a Windows GUI program has none of its own).
void attach_parent_console();

}  // namespace folivex
