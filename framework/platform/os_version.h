#pragma once

#include "framework/core/string.h"

#include <cstdint>

// Which system the program runs on, asked once and kept for the life of the program. On Linux the
// record holds the kernel's version numbers (uname), the distribution's name (os-release) and the
// processor facts; the predicates that ask for a Windows version answer as for a current system (an
// NT-family system later than Vista, a workstation) and no for every particular Windows edition, and
// the Wine detection answers no.

inline constexpr uint32_t VER_PLATFORM_WIN32S = 0;
inline constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;
inline constexpr uint32_t VER_PLATFORM_LINUX = 3;

struct OsVersionInfo {
    uint32_t size = 156;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    uint32_t platform_id = VER_PLATFORM_LINUX;
    char service_pack[128] = {}; // none on Linux
    uint16_t service_pack_major = 0;
    uint16_t service_pack_minor = 0;
    uint16_t suite_mask = 0;
    uint8_t product_type = 1; // a workstation
    uint8_t reserved = 0;
    uint32_t product = 0;
    uint64_t page_size = 0;
    uint64_t lowest_address = 0;
    uint64_t highest_address = 0;
    uint64_t active_processor_mask = 0;
    uint32_t processor_count = 0;
    bool is_64bit = false;
    String wine_version; // empty: not under Wine
    String kernel_release; // "6.1.0-18-amd64"
    String machine; // "x86_64"
    String distribution; // os-release's PRETTY_NAME (else NAME), "" when there is none
};

const OsVersionInfo& os_version_info_get();

bool os_is_nt();
bool os_is_nt5_or_later();
bool os_is_xp_or_later();
bool os_is_vista_or_later();
bool os_major_version_above_4();
bool os_is_64bit();
bool os_is_workstation();
bool os_is_windows95();
bool os_is_vista_workstation();
bool os_is_windows7_workstation();

bool os_suite_enterprise();
bool os_suite_embedded();
bool os_suite_datacenter();
bool os_suite_personal();
bool os_suite_blade();
bool os_suite_storage_server();
bool os_suite_compute_server();

bool os_is_media_center();
bool os_is_server_r2();
bool os_is_starter();
bool os_is_tablet_pc();

// Null: the program does not run under Wine.
const char* wine_version_get();
// One bit naming the system; 1 ("another system") on Linux.
uint32_t os_version_code_get();

inline constexpr uint32_t OS_TEXT_NO_SERVICE_PACK = 0x1;
inline constexpr uint32_t OS_TEXT_SHORT = 0x2;
// "Linux <kernel release>", then (unless short) ", <distribution>" and " x64" on a 64-bit x86
// processor (" <machine>" on another 64-bit one).
void os_version_text_get(String& out, uint32_t flags);
// The same for a given record.
void os_version_text_build(const OsVersionInfo& info, String& out, uint32_t flags);
// The name a distribution gives itself in an os-release file's text: PRETTY_NAME, else NAME; "" for
// neither.
String os_release_name_parse(const char* text);
