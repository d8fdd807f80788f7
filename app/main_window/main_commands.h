#pragma once
// The main window's command table: every command the window takes, with what its menus and its toolbar
// show of it, its keys, its picture, the rules that enable it and the operation that carries it out.
// The menus, the toolbar, the hotkey table, the context menus, the command states and MainApp::command
// all read it, so nothing can offer a command that has no operation behind it (main_commands_test
// checks every id they name).
//
// The menus' and the context menus' layouts are here too: which commands, in which order, with
// separators between the groups.

#include "app/commands/command_ids.h"
#include "app/commands/command_states.h"

#include <cstdint>
#include <vector>

class MainApp;
struct UserSettings;

// How a command's keys reach it.
enum class CommandKeys : uint8_t {
    NONE,
    HOTKEY, // the window's hotkey table
    KEY_HOOK, // the window's key hook (F9 with its modifiers, whichever control has the focus)
    PROJECT_LAYER, // the project layer's own keys: only shown
};

// Carries a command out; the id is the one that was sent (several commands share an operation).
using MainCommandRun = void (*)(MainApp& app, int32_t id);

// The project layer's commands (new, open, save ... exit, and the framework's Help menu entries it
// takes): MainApp::command hands them on as they came.
void project_layer_command(MainApp& app, int32_t id);
// The remote control's commands (Server Mode, the server's power, the volume ...): MainRemote::command
// runs them.
void remote_control_command(MainApp& app, int32_t id);

struct MainCommand {
    int32_t id = 0;
    const char* caption = ""; // the toolbar's caption, or the command's name where it has no button
    // The option's text in its menu: '&' marks the menu letter and a tab separates the key text. Null: the
    // command is in no menu.
    const char* menu_text = nullptr;
    const char* keys = ""; // "Shift+F9": the toolbar's key text and, as the kind says, the hotkey
    CommandKeys key_kind = CommandKeys::NONE;
    int32_t image = 0; // the picture's number (command_images.h); 0: none
    CommandRule toolbar_rule = CommandRule::ALWAYS;
    CommandRule menu_rule = CommandRule::ALWAYS;
    // A check option of the Options menu bound to this per-user setting: choosing it flips the setting,
    // then runs the command.
    bool UserSettings::*toggle = nullptr;
    MainCommandRun run = nullptr;
};

// The whole table, in the order of the ids.
const std::vector<MainCommand>& main_commands();
// The command of an id; null for an id the table does not hold.
const MainCommand* main_command_find(int32_t id);

// ---- The menu bar ----
// Where a menu comes from: the application's own, or a framework menu the application may add to.
enum class MenuSource : uint8_t { OWN, FILE_MENU, OPTIONS_MENU, INTERFACE_MENU, WINDOW_MENU };
inline constexpr int32_t MENU_SEPARATOR = 0;

struct MainMenu {
    MenuSource source = MenuSource::OWN;
    const char* title = nullptr; // an own menu's title; the framework's menus have theirs
    std::vector<int32_t> ids; // appended in order; MENU_SEPARATOR between groups
};
// The menus from left to right.
const std::vector<MainMenu>& main_menus();

// ---- Context menus ----
// When a context option is offered.
enum class ContextWhen : uint8_t {
    ALWAYS,
    ROWS, // the table has rows
    CLIPBOARD_FILES, // the clipboard holds a file list
    SELECTION, // a row is selected or has the input focus
    SELECTIONS, // more than one row is selected
};

struct ContextOption {
    int32_t id = MENU_SEPARATOR;
    const char* text = ""; // the context menu's own text for the command
    ContextWhen when = ContextWhen::ALWAYS;
};
// The Song Table's options, before the table's own.
const std::vector<ContextOption>& song_table_context_options();
// The playlist box's options (while it holds text), before the box's own.
const std::vector<ContextOption>& playlist_context_options();
