// The crash report's helper program: shows a crashed program's report and sends it when the user asks.

#include "app/application_main.h"
#include "framework/dialogs/windows/crash_report_helper.h"

int main(int argc, char** argv)
{
    application_identity_set();
    return crash_report_helper_main(argc, argv);
}
