/*
 * Registers the help viewer's two functions, then runs the application itself.
 */
#include "app/application_main.h"
#include "framework/help/yrf_viewer_mode.h"

int main(int argc, char** argv)
{
    application_help_viewer_set(help_viewer_switch_present, help_viewer_mode_run);
    return application_main(argc, argv);
}
