#pragma once
// The crash report's helper program. A crashing program writes its report to a new file in the
// temporary folder and runs the helper with the file's path as the last argument
// (crash_report_helper_run, framework/platform/crash_report.h). The helper takes the file (reads and
// deletes it), shows the exception dialog on the display and sends the report only when the user
// pressed "Inform Us". The dialog is always shown: the product identity's send-without-asking flag is not
// honoured, so that no report leaves the machine without the user's choice.

#include "framework/core/string.h"

// Only tests set this environment variable, to a port on 127.0.0.1: the helper then answers its dialog
// itself with "Inform Us" (e-mail CRASH_REPORT_TEST_EMAIL, comments CRASH_REPORT_TEST_COMMENTS), and the
// report goes nowhere but to that port: the form at "/formmail" and the echo page at "/whoami.php", and
// no mail. Any other value (not a port number) is ignored.
inline constexpr const char* CRASH_REPORT_TEST_PORT_VARIABLE = "CORVANE_CRASH_REPORT_TEST_PORT";
inline constexpr const char* CRASH_REPORT_TEST_EMAIL = "tester@example.com";
inline constexpr const char* CRASH_REPORT_TEST_COMMENTS = "Answered by the test.";

// Exit codes of the helper program.
inline constexpr int CRASH_HELPER_DONE = 0; // the dialog ran (and the report went where it was told)
inline constexpr int CRASH_HELPER_NO_DISPLAY = 1; // no display: the report went to standard error
inline constexpr int CRASH_HELPER_FILE_REFUSED = 2; // no report file, or one the helper must not take

// Reads the report file and deletes it. Only a report file as crash_report_helper_run writes it is taken:
// a regular file (not a link) directly in the temporary folder, owned by the user, readable by no one
// else, with one link and at most CRASH_REPORT_CAPACITY bytes. Anything else is refused: false, and the
// file is neither read nor deleted.
bool crash_report_file_take(const String& path, String& report);

// The helper program: the report file is the last argument. Answers the exit code.
int crash_report_helper_main(int argc, char** argv);
