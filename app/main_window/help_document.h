#pragma once
// The program's help document and the topics the program opens in it.

#include <string>

class WindowBase;

inline constexpr const char* HELP_DOCUMENT_NAME = "help73105.yrfc";

// Where a data file of the program lies: beside the program (a build tree), else in the share folder of
// the installation (<prefix>/share/tembrola). UTF-8; the share folder's path when neither exists.
std::string program_data_path_get(const char* name);
// Where the help document lies: beside the program (a build tree), else in the share folder of the
// installation (<prefix>/share/tembrola). UTF-8; the share folder's path when neither exists.
std::string help_document_path_get();
// Shows an index keyword of the help document in the help viewer (a process of its own); false when the
// viewer could not be started.
bool help_topic_show(WindowBase* owner, const char* keyword);
