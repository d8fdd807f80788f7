#pragma once
// The program as the viewer of a help document: started with "-help" (or "/help"), it shows the
// document in a help window and ends when the window closes. A later launch with the same caption
// hands its keyword to the open window instead of opening a second one.
//
// Arguments (one per command-line argument, as the help launcher passes them):
//   DOCUMENT    the document (a relative path is taken against the working folder)
//   /cCAPTION   the caption of the window and the title a running viewer is found by ("YHelp")
//   /kKEYWORD   the index keyword to show
//   /tFILE      the keyword test: each line of the file is checked against the document's index, the
//               result shown and the window closed. The file is read and deleted only when it is the
//               user's own regular file directly in the private runtime folder, named with the prefix
//               YRF_KEYWORD_TEST_PREFIX (the file of a forged command line is never touched).
//   /help       the mode switch itself
// A switch begins with '-'; with '/' only "/help", and /c, /k and /t with a value holding no '/' when no
// file has that name (an absolute document path also begins with '/'). One enclosing pair of double
// quotes of a value is removed.

#include "framework/core/string.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* YRF_KEYWORD_TEST_PREFIX = "yrf-keywords-";

class YRFDocument;

struct YRFViewerArguments {
    String caption { "YHelp" };
    String keyword; // also the test file's path as given: the later of /k and /t wins
    bool keyword_test = false;
    std::string test_file; // UTF-8
    std::string document; // UTF-8, absolute; empty when none was given
    std::string fatal; // the fatal message for a bad command line; empty when it is sound
};

// Whether an argument is the switch "help" (ignoring case) after '-' or '/'.
bool help_viewer_switch_present(const std::vector<std::string>& arguments);
YRFViewerArguments help_viewer_arguments_parse(
    const std::vector<std::string>& arguments, const std::string& working_folder);
// The viewer mode: false (nothing done) without the help switch; otherwise it runs the viewer until its
// window closes and returns true. The framework must be started.
bool help_viewer_mode_run(const std::vector<std::string>& arguments, const std::string& working_folder);
// The keyword test's verdict on a list of keywords, one a line (blanks around them and empty lines
// ignored): "Invalid keywords:\r\n" and those not in the index, one a line, else "%d keywords are all
// valid".
String yrf_keyword_test(YRFDocument& document, const std::string& lines);
// Reads and deletes a keyword test file: nothing, and the file left alone, unless it is the user's own
// regular file directly in the private runtime folder with the prefix YRF_KEYWORD_TEST_PREFIX.
std::optional<std::string> yrf_keyword_test_file_take(const std::string& path);
// Runs the viewer for parsed arguments until its window closes.
void help_viewer_run(const YRFViewerArguments& arguments);
