#pragma once
// Puts the dialogs in place behind the lower layers: the message windows (message_windows_install), the
// windows of the network layer, the Restore Backup and window capture dialogs, the colour picker's
// opener, the hooks through which controls open dialogs (dialog_hooks.h), and the stock tools behind
// the editbox and the framework's tool commands (calculator, calendar, date format, speech). A program calls
// it once after the window system starts; calling it again changes nothing.
void dialogs_install();

// Shows the messages and questions of the persistence layer (user_notice_show) in message windows; a
// program calls it once its windows can be shown (until then they go to the standard error stream).
void user_notices_display_install();

// The window a message or question belongs to when it comes from no window of its own (a lower layer, a
// project as it opens): the active window of the program, else the main window. Owned, the message is
// modal for it and stands above it. A main window not shown yet (a project named on the command line, or
// the one reopened at start, is opened before it shows) would take the message down with it, minimised
// where nobody sees it: null then, and the message stands alone.
class WindowBase;
WindowBase* message_owner_get();

// Only the hooks through which controls open dialogs (dialogs_install calls it).
void dialog_hooks_install();
