#pragma once

#include "framework/core/string.h"

#include <cstdint>

class AspiCdDrive;

// The drive information report: performance, current state, capabilities and technical details from
// the drive's capabilities page, the read speeds it takes, and its adapter. The drive is left at its
// maximum speed. False (and status holds the command's status) when the page cannot be read; the
// caller then shows "Failed to obtain information about the drive, code %d: %s".
bool cd_drive_report_build(AspiCdDrive& drive, const String& source_text, String& report, int32_t& status);
