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

// Only the hooks through which controls open dialogs (dialogs_install calls it).
void dialog_hooks_install();
