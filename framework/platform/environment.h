#pragma once

#include "framework/core/string.h"

// Environment variables and %NAME% expansion. Each %NAME% whose variable is set is replaced by its value;
// any other stays as written. The Windows names that stored texts use resolve to their Linux
// counterparts when the environment does not set them itself (names compared without regard to case):
//
//   APPDATA                    $XDG_CONFIG_HOME (~/.config)
//   LOCALAPPDATA               $XDG_DATA_HOME (~/.local/share)
//   USERPROFILE, HOMEPATH      $HOME
//   HOMEDRIVE                  "" (paths have no drives)
//   TEMP, TMP                  the temporary folder (temp_directory_get)
//   ProgramFiles, ProgramFiles(x86), ProgramW6432
//                              the program's install prefix (install_prefix_get_wide)
//   CommonProgramFiles, CommonProgramFiles(x86), CommonProgramW6432
//                              the install prefix's share folder
//   ProgramData, ALLUSERSPROFILE  /etc/xdg
//   SystemRoot, windir         the system's shared data folder (windows_directory_get)
//   USERNAME                   $USER (else the account's name)
//   COMPUTERNAME               the host name
//
// Environment text is UTF-8; narrow texts here are ANSI text.

inline constexpr int32_t ENVIRONMENT_EXPAND_LIMIT = 32000; // characters of a result, its zero included

// Expands in place; false, with the text unchanged, when the result does not fit the limit.
bool environment_expand(String& text);
bool environment_expand_wide(String& text);

// The value of a variable (with the counterparts above); false when it is missing or has 65,535 units
// or more.
bool environment_variable_get_wide(const char16_t* name, String& out);

// The prefix the program is installed under: the folder above "bin" when the program lies in one, else
// the program's own folder.
String install_prefix_get_wide();

// The system's shared data folder, "/usr/share": what the Windows folder holds for programs.
void windows_directory_get(String& out);
void windows_directory_get_wide(String& out);
