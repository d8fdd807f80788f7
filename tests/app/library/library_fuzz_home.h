#pragma once
// The start of the library's fuzz targets: the home of the target's own (tests/support/fuzz_home.h),
// the product named as the program names itself, project backups in the home, a private table of
// registered messages, and notices answered without being shown.

#include "framework/os/window/message_registry.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/product_identity.h"
#include "tests/support/fuzz_home.h"

#include <string>

inline int32_t library_fuzz_notice_ignore(const String&, const String&, UserNoticeKind, void*)
{
    return NOTICE_ANSWER_OK;
}

// Once per process; later calls do nothing.
inline void library_fuzz_start()
{
    static const bool started = [] {
        fuzz_home();
        ProductIdentity& identity = product_identity();
        identity.version = "24.0";
        identity.product_name = "Tembrola";
        identity.product_name_wide = u"Tembrola";
        static const std::string backups = fuzz_home_at("backups");
        identity.project_backups_folder = backups.c_str();
        os::message_registry_path_set(fuzz_home_at("messages"));
        user_notice_hook_set(library_fuzz_notice_ignore, nullptr);
        return true;
    }();
    (void)started;
}
