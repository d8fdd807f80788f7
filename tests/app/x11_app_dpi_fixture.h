#pragma once
// The main window's x11 tests at a resolution of their own (an X server of the test's own, 1920 x 1080,
// at the dpi of the test's parameter), with the pause, chord and picture helpers of such tests.

#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_dpi_server.h"

namespace x11_app_dpi {

using x11_dpi::person_chord;
using x11_dpi::picture_keep;
using x11_dpi::settle;
using X11AppAtDpiTest = x11_dpi::AtDpi<X11AppTest>;

} // namespace x11_app_dpi
