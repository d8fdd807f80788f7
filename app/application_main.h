#pragma once

// The program's name and version as the about box, the update check and the crash report show them.
inline constexpr const char* APPLICATION_NAME = "Tembrola";
inline constexpr const char* APPLICATION_VERSION = "24.0";

// The application's main function: runs the program with its command line and returns the exit code.
int application_main(int argc, char** argv);
