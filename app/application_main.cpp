#include "app/application_main.h"

#include "framework/platform/crash_report.h"
#include "framework/platform/product_identity.h"
#include "framework/window/out_of_memory.h"

#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The full path of the helper program beside the running executable; empty when there is none.
std::string crash_report_helper_path()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    std::string path(self, size_t(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    path = path.substr(0, slash + 1) + CRASH_REPORT_HELPER_NAME;
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

} // namespace

void application_identity_set()
{
    product_identity_product_set(APPLICATION_NAME, u"Tembrola", "", "", APPLICATION_VERSION, 0);
}

void application_crash_handling_install()
{
    const ProductIdentity& identity = product_identity();
    crash_report_product_set(identity.product_name, identity.version, identity.edition_text);
    const std::string helper = crash_report_helper_path();
    crash_report_helper_set(helper.empty() ? std::vector<std::string>() : std::vector<std::string> { helper });
    crash_filter_install(crash_report_helper_run);
    out_of_memory_handler_install();
}

int application_main(int argc, char** argv)
{
    application_identity_set();
    application_crash_handling_install();
    std::printf("%s %s\n", APPLICATION_NAME, APPLICATION_VERSION);
    return 0;
}
