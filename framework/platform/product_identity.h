#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <functional>

// Everything that names the product or its maker, in one process-wide record instead of in the code
// that uses it. The constructor zeroes the record and sets help_viewer_built_in; a static initialiser
// then gives the maker's fixed texts; the application's main function fills in what belongs to the
// product (product_identity_product_set) before it starts the framework. From then on it is only read.
//
// The maker's addresses are placeholders of this project under the reserved ".invalid" domain: nothing
// is ever sent to them, and a product that leaves a mail or form address empty turns off what depends
// on it (product_identity_address_is_set).
struct ProductIdentity {
    ProductIdentity();

    const char* support_invitation = nullptr;
    const char* maker_web_site = nullptr;
    const char* maker_full_name = nullptr;
    const char* maker_name = nullptr;
    const char16_t* maker_name_wide = nullptr;
    const char* edition_text = nullptr;
    const char* technical_support_mail = nullptr;
    const char* crash_mail_header = nullptr;
    const char* crash_report_form = nullptr;
    const char* feedback_mail_header = nullptr;
    const char* feedback_form = nullptr;
    const char* product_name = nullptr;
    const char16_t* product_name_wide = nullptr;
    const char* product_page = nullptr;
    const char* project_backups_folder = nullptr;
    const char* release_history_file = nullptr;
    const char* spell_checker_page = nullptr;
    const char* support_mail = nullptr;
    const char* support_page = nullptr;
    const char* product_information_file = nullptr;
    const char* version = nullptr;
    int32_t catalogue_number = 0;
    bool help_viewer_built_in = false;
    bool send_crash_reports_without_asking = false;
    bool project_option_default = false;
    bool without_regex_tester = false;
    const char* update_value_names[3] = {};

    // Open the respective address with the desktop's default handler; false when it could not be
    // started or the address is empty.
    static bool web_site_open();
    static bool product_page_open();
    static bool spell_checker_page_open();
    // Opens the release-history file (in the program's folder) with the default handler, the program's
    // folder as working folder. False when that fails; the caller then signals the failure (the
    // "SystemHand" sound).
    static bool release_history_show();
};

ProductIdentity& product_identity();

// What the application's main function fills in. The texts must live as long as the program. The
// project backups folder is made from the maker's data folder (folders.h), "Project Backups" and the
// catalogue number in decimal.
void product_identity_product_set(const char* product_name, const char16_t* product_name_wide,
    const char* product_page, const char* release_history_file, const char* version,
    int32_t catalogue_number);
// True when an address or mail text is given (not null, not empty).
bool product_identity_address_is_set(const char* address);

// How addresses and files are opened: the default runs xdg-open with an argument vector (never a shell)
// and waits only for it to start. Tests install their own; null restores the default.
using ShellOpenHook = bool (*)(const String& target_wide, const String& directory_wide);
void shell_open_hook_set(ShellOpenHook hook);
bool shell_open_wide(const String& target_wide, const String& directory_wide);
// Opens a target as shell_open_wide does; when xdg-open then ends finding no program for it (a web
// address on a desktop without a web browser), `no_program` runs, on a thread of its own. With a test's
// hook installed the hook answers and `no_program` never runs.
bool shell_open_watched(const String& target_wide, std::function<void()> no_program);
