/*
 * Collects facts about the kernel, the distribution and the processors into one record and answers
 * questions about the system from it. The first call of os_version_info_get runs fill, which reads
 * uname, os-release, /proc and sysconf; later calls return the same record, so a later change,
 * such as a new processor affinity, is not seen. Some predicates look into the record, others
 * return a constant and do not cause it to be filled. The text builder takes its record as a
 * parameter and so works for any record.
 */
#include "framework/platform/os_version.h"

#include "framework/core/code_page.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Compared whole with uname's machine name; a name not listed here, such as "i686", leaves
// is_64bit false, which also selects the lower highest_address.
constexpr const char* MACHINES_64BIT[] = { "x86_64", "aarch64", "ppc64", "ppc64le", "s390x", "riscv64",
    "mips64", "loongarch64", "sparc64", "alpha", "ia64" };

// A shell-style value of os-release: double or single quotes, backslash escapes inside double quotes.
std::string unquote_value(const std::string& value)
{
    // Text without an opening quote is returned whole. Otherwise copying stops at the matching
    // quote and drops what follows it.
    if (value.size() < 2 || (value[0] != '"' && value[0] != '\''))
        return value;
    const char quote = value[0];
    std::string out;
    for (size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == quote)
            break;
        if (c == '\\' && quote == '"' && i + 1 < value.size()) {
            out.push_back(value[++i]);
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// A file that cannot be opened gives an empty string, which fill uses to choose its fallbacks.
std::string file_text(const char* path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

OsVersionInfo fill()
{
    OsVersionInfo info;
    utsname names {};
    if (uname(&names) == 0) {
        info.kernel_release = names.release;
        info.machine = names.machine;
        unsigned numbers[3] = {};
        // Scanning stops at the first text that does not fit: "6.1.0-18-amd64" gives 6, 1 and 0.
        // Numbers that are not reached keep the zero they were initialised with.
        std::sscanf(names.release, "%u.%u.%u", &numbers[0], &numbers[1], &numbers[2]);
        info.major = numbers[0];
        info.minor = numbers[1];
        info.build = numbers[2];
        for (const char* machine : MACHINES_64BIT)
            info.is_64bit = info.is_64bit || std::strcmp(names.machine, machine) == 0;
    }
    std::string release = file_text("/etc/os-release");
    if (release.empty())
        release = file_text("/usr/lib/os-release");
    info.distribution = os_release_name_parse(release.c_str());
    info.page_size = uint64_t(sysconf(_SC_PAGESIZE));
    const std::string lowest = file_text("/proc/sys/vm/mmap_min_addr");
    // The file's text ends in a line break, at which stoull stops. Without the file the first page
    // counts as unusable.
    info.lowest_address = lowest.empty() ? info.page_size : std::stoull(lowest);
    // A fixed limit chosen by is_64bit, so the machine comparison above has to come first.
    info.highest_address = info.is_64bit ? 0x7FFFFFFFFFFFull : 0xBFFFFFFFull;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        // The mask has 64 bits, so processors from 64 on are left out of it, while processor_count
        // still counts them. With processors 0 and 2 allowed the mask is 5.
        for (int cpu = 0; cpu < 64; ++cpu) {
            if (CPU_ISSET(cpu, &set))
                info.active_processor_mask |= uint64_t(1) << cpu;
        }
    }
    info.processor_count = uint32_t(sysconf(_SC_NPROCESSORS_ONLN));
    return info;
}

} // namespace

String os_release_name_parse(const char* text)
{
    std::istringstream lines(text ? text : "");
    std::string line;
    std::string pretty;
    std::string name;
    while (std::getline(lines, line)) {
        // rfind with position 0 matches only at the start of the line, so "VERSION_CODENAME=" is
        // not taken for "NAME=". The substr offsets are the lengths of the prefixes, and the last
        // of several equal keys wins.
        if (line.rfind("PRETTY_NAME=", 0) == 0)
            pretty = unquote_value(line.substr(12));
        else if (line.rfind("NAME=", 0) == 0)
            name = unquote_value(line.substr(5));
    }
    const std::string& chosen = pretty.empty() ? name : pretty;
    // The file is UTF-8; the name is kept as ANSI text.
    String wide;
    multibyte_to_wide(chosen.data(), int(chosen.size()), wide, CODE_PAGE_UTF8);
    String out;
    string_wide_to_multibyte(wide, out, CP_ACP, "?", 0);
    return out;
}

const OsVersionInfo& os_version_info_get()
{
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static const OsVersionInfo info = fill();
    return info;
}

bool os_is_nt()
{
    return true;
}

bool os_is_nt5_or_later()
{
    return true;
}

bool os_is_xp_or_later()
{
    return true;
}

bool os_is_vista_or_later()
{
    return true;
}

bool os_major_version_above_4()
{
    return true;
}

bool os_is_64bit()
{
    return os_version_info_get().is_64bit;
}

bool os_is_workstation()
{
    return os_version_info_get().product_type == 1;
}

bool os_is_windows95()
{
    return false;
}

bool os_is_vista_workstation()
{
    return false;
}

bool os_is_windows7_workstation()
{
    return false;
}

bool os_suite_enterprise()
{
    // fill leaves suite_mask at 0, so for the running system this and the other suite tests answer
    // no.
    return (os_version_info_get().suite_mask & 0x2) != 0;
}

bool os_suite_embedded()
{
    return (os_version_info_get().suite_mask & 0x40) != 0;
}

bool os_suite_datacenter()
{
    return (os_version_info_get().suite_mask & 0x80) != 0;
}

bool os_suite_personal()
{
    return (os_version_info_get().suite_mask & 0x200) != 0;
}

bool os_suite_blade()
{
    return (os_version_info_get().suite_mask & 0x400) != 0;
}

bool os_suite_storage_server()
{
    return (os_version_info_get().suite_mask & 0x2000) != 0;
}

bool os_suite_compute_server()
{
    return (os_version_info_get().suite_mask & 0x4000) != 0;
}

bool os_is_media_center()
{
    return false;
}

bool os_is_server_r2()
{
    return false;
}

bool os_is_starter()
{
    return false;
}

bool os_is_tablet_pc()
{
    return false;
}

const char* wine_version_get()
{
    const OsVersionInfo& info = os_version_info_get();
    // The pointer leads into the static record: it stays valid as long as the record does, and the
    // caller must not free it.
    return info.wine_version.is_empty() ? nullptr : info.wine_version.data();
}

uint32_t os_version_code_get()
{
    return 1;
}

void os_version_text_build(const OsVersionInfo& info, String& out, uint32_t flags)
{
    // Cleared before anything is read, so out must not be one of the record's own strings.
    out.clear();
    if (!info.wine_version.is_empty()) {
        out.append_cstrs("WINE ", nullptr);
        out.append(info.wine_version);
        out.append_cstrs(" reporting as ", nullptr);
    }
    out.append_cstrs("Linux ", nullptr);
    out.append(info.kernel_release);
    if (!(flags & OS_TEXT_SHORT)) {
        if (!info.distribution.is_empty()) {
            out.append_cstrs(", ", nullptr);
            out.append(info.distribution);
        }
        if (info.is_64bit) {
            // "x86_64" is shortened to " x64", "aarch64" appears as " aarch64", and a machine not
            // known as 64-bit adds nothing.
            if (info.machine.equals_cstr("x86_64")) {
                out.append_cstrs(" x64", nullptr);
            } else {
                out.append_cstrs(" ", nullptr);
                out.append(info.machine);
            }
        }
    }
    if (!(flags & OS_TEXT_NO_SERVICE_PACK) && info.service_pack[0]) {
        // A service pack text that brings its own leading blank does not get a second one.
        if (info.service_pack[0] != ' ')
            out.append_cstrs(" ", nullptr);
        out.append_cstrs(info.service_pack, nullptr);
    }
    out.trim_end();
}

void os_version_text_get(String& out, uint32_t flags)
{
    os_version_text_build(os_version_info_get(), out, flags);
}
