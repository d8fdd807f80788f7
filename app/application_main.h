#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program's name and version as the about box, the update check and the crash report show them.
inline constexpr const char* APPLICATION_NAME = "Tembrola";
inline constexpr const char* APPLICATION_VERSION = "24.0";
// The product's number among its maker's: its data and backup folders and the update check's history.
inline constexpr int32_t APPLICATION_CATALOGUE_NUMBER = 73105;
// The product's page on its maker's site (a placeholder address, like all of the maker's) and its
// revision history, a text file among the program's data files.
inline constexpr const char* APPLICATION_PAGE = "https://ostrevane.invalid/tembrola";
inline constexpr const char* APPLICATION_REVISION_HISTORY = "rh73105.txt";
// The crash report's helper program, installed next to the program.
inline constexpr const char* CRASH_REPORT_HELPER_NAME = "tembrola-crash-report";

// The application's main function: runs the program with its command line and returns the exit code.
int application_main(int argc, char** argv);

// The help viewer mode the program runs when started with the help switch (help_viewer_switch_present,
// help_viewer_mode_run). The program's main installs them, so that the viewer is linked into the program
// alone and the application's library and its tests do without it.
using ApplicationHelpSwitch = bool (*)(const std::vector<std::string>& arguments);
using ApplicationHelpViewer
    = bool (*)(const std::vector<std::string>& arguments, const std::string& working_folder);
void application_help_viewer_set(ApplicationHelpSwitch switch_present, ApplicationHelpViewer viewer);

// Fills in the product's part of the product identity (both the program and its crash report helper).
void application_identity_set();
// Installs the crash handling: the report's product line, the helper program found next to the running
// executable (without it a report goes to standard error), the crash filter and the out-of-memory handler.
void application_crash_handling_install();
// Starts the framework on the window system already started: its hooks (window layer, balloon help),
// the dialogs and the Interface Editor's tools.
void application_gui_start();
