#pragma once
// The Interface Editor's windows as the framework's commands and start-up open them. Declared apart from
// their windows so that the command handling, which cannot see the controls, can name them.

class WindowBase;

// The Skin Browser (the command 11390 opener): shown only when a skin is installed.
void skin_browser_show(WindowBase* owner);
// The first-run appearance choice; unowned when the owner is hidden or minimised. True when it was shown.
bool first_run_choice_show(WindowBase* owner);
// At start-up: when the framework runs for the first time for this user (the skins' start-up found no
// framework settings of an earlier run), lets pending non-input messages be handled and offers the first-
// run appearance choice, once per process. True when it was offered.
bool appearance_first_run_offer(WindowBase* owner);
// Shows the System Tools window (command 11460): the tools in a list with the last one current; a double
// click or OK runs the chosen one.
void system_tools_show(WindowBase& window);
// Makes the first-run choice the debug window's "Show Corvane Greeting".
void first_run_greeting_install();
