// Any bytes as the product information file the update check fetches. What is read from it must come
// out trimmed; the comparison of the version found with the running one must be consistent (swapping
// the two turns the sign); the installer's download address must stay on the maker's web site whatever
// path the file gives; and the name the installer would be saved under must be one plain file name in
// the Updates folder (no '/', no NUL, not hidden), whatever version and path the file gives.
#include "framework/core/number_text.h"
#include "framework/net/update_check.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/std_text_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using platform_text::std_of;

void identity_set()
{
    ProductIdentity& identity = product_identity();
    identity.product_name = "Tembrola";
    identity.version = "24.0";
    identity.catalogue_number = 77;
    identity.update_value_names[0] = "CurrentVersion";
    identity.update_value_names[1] = "Installer";
    identity.update_value_names[2] = "History";
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void trimmed_check(const String& text)
{
    const std::string s = std_of(text);
    if (!s.empty() && (is_blank(s.front()) || is_blank(s.back())))
        std::abort();
}

int sign(int32_t value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    static const bool ready = (identity_set(), true);
    (void)ready;
    // The first byte chooses the form of the maker's address: with or without a closing '/'.
    const std::string site = (data[0] & 1) ? "https://ostrevane.invalid/" : "https://ostrevane.invalid";
    String body;
    body.assign_bytes(data + 1, int32_t(size - 1));
    const UpdateInformation information = update_information_read(body);
    if (!information.found) {
        if (!information.version.is_empty() || !information.installer.is_empty()
            || !information.history.is_empty())
            std::abort();
        return 0;
    }
    trimmed_check(information.version);
    trimmed_check(information.installer);
    trimmed_check(information.history);

    const std::string version = std_of(information.version);
    if (sign(version_compare(version.c_str(), "24.0")) != -sign(version_compare("24.0", version.c_str())))
        std::abort();
    if (version_compare(version.c_str(), version.c_str()) != 0)
        std::abort();

    for (const String* path : { &information.installer, &information.history }) {
        const std::string address = std_of(update_site_address(String(site.c_str()), *path));
        if (address.compare(0, 26, "https://ostrevane.invalid/") != 0)
            std::abort();
    }

    const String name = update_installer_name(String("Tembrola"), information.version, information.installer);
    const std::string name_text = std_of(name);
    if (name_text.compare(0, 15, "Setup Tembrola ") != 0 || name_text.find('/') != std::string::npos
        || name_text.find('\0') != std::string::npos)
        std::abort();
    return 0;
}
