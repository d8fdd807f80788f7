/*
 * Resolves environment variables and expands %NAME% references, giving Windows variable names a
 * Linux value when the environment has none. Expansion and single lookup both go through
 * variable_value, which asks getenv first and counterpart_of second. Names are turned into native
 * bytes for the lookup and values back into UTF-16, the form in which expansion is done; the
 * narrow entry point converts on the way in and out. The install prefix is derived from the
 * program's folder and also feeds the program-folder names. Nothing is cached, so each call sees
 * the current environment.
 */
#include "framework/platform/environment.h"

#include "framework/core/code_page.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>

using namespace path_detail;

namespace {

constexpr int32_t VARIABLE_UNIT_LIMIT = 65535;
constexpr const char* SHARED_DATA_FOLDER = "/usr/share";

// Folds only A to Z, so the result does not depend on the locale. The loop stops at the shorter
// text, and the final test demands that both ended there: "TEMP" does not match "TMP" or "TEMPX".
bool equals_ascii_nocase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char(y + 32);
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

// A variable that is set but empty counts as unset here and yields the fallback.
std::string env_or(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && value[0] ? std::string(value) : fallback;
}

std::string home_folder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0])
        return home;
    // Without a usable HOME, the account database entry of the real user id supplies the folder.
    if (passwd* entry = getpwuid(getuid()))
        return entry->pw_dir ? entry->pw_dir : "";
    return "";
}

std::string install_prefix()
{
    std::string directory;
    native_of(install_prefix_get_wide(), directory);
    return directory.empty() ? "/" : directory;
}

// The Linux counterpart of a Windows variable name; false for a name that has none.
bool counterpart_of(const std::string& name, std::string& out)
{
    if (equals_ascii_nocase(name, "APPDATA")) {
        out = env_or("XDG_CONFIG_HOME", home_folder() + "/.config");
    } else if (equals_ascii_nocase(name, "LOCALAPPDATA")) {
        out = env_or("XDG_DATA_HOME", home_folder() + "/.local/share");
    } else if (equals_ascii_nocase(name, "USERPROFILE") || equals_ascii_nocase(name, "HOMEPATH")) {
        out = home_folder();
    } else if (equals_ascii_nocase(name, "HOMEDRIVE")) {
        // Empty but still a success, so "%HOMEDRIVE%%HOMEPATH%" expands to just the home folder.
        out.clear();
    } else if (equals_ascii_nocase(name, "TEMP") || equals_ascii_nocase(name, "TMP")) {
        native_of(temp_directory_get_wide(), out);
    } else if (equals_ascii_nocase(name, "ProgramFiles") || equals_ascii_nocase(name, "ProgramFiles(x86)")
        || equals_ascii_nocase(name, "ProgramW6432")) {
        out = install_prefix();
    } else if (equals_ascii_nocase(name, "CommonProgramFiles")
        || equals_ascii_nocase(name, "CommonProgramFiles(x86)")
        || equals_ascii_nocase(name, "CommonProgramW6432")) {
        out = install_prefix();
        // A prefix of "/" already ends in the separator; this avoids "//share".
        out += out == "/" ? "share" : "/share";
    } else if (equals_ascii_nocase(name, "ProgramData") || equals_ascii_nocase(name, "ALLUSERSPROFILE")) {
        out = "/etc/xdg";
    } else if (equals_ascii_nocase(name, "SystemRoot") || equals_ascii_nocase(name, "windir")) {
        out = SHARED_DATA_FOLDER;
    } else if (equals_ascii_nocase(name, "USERNAME")) {
        out = env_or("USER", "");
        if (out.empty()) {
            if (passwd* entry = getpwuid(getuid()))
                out = entry->pw_name ? entry->pw_name : "";
        }
    } else if (equals_ascii_nocase(name, "COMPUTERNAME")) {
        // The zeroed array and the length of one less keep a terminator even if the name is cut.
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0)
            return false;
        out = host;
    } else {
        return false;
    }
    return true;
}

// The value of a variable in native bytes: the environment's own first, then the counterpart.
bool variable_value(const std::string& name, std::string& out)
{
    if (name.empty() || name.find('=') != std::string::npos)
        return false;
    // A variable that is set but empty ends the search here, so its reference expands to nothing
    // and no counterpart is used.
    if (const char* value = std::getenv(name.c_str())) {
        out = value;
        return true;
    }
    return counterpart_of(name, out);
}

std::u16string wide_of_value(const std::string& value)
{
    return wide_of(wide_of_native(value.data(), value.size()));
}

// The expansion itself, on UTF-16 text. False when the result would not fit the limit.
bool expand(std::u16string& text)
{
    // Built apart from the input, so a failure leaves text untouched and inserted values are not
    // scanned again for names.
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t close = text[i] == u'%' ? text.find(u'%', i + 1) : std::u16string::npos;
        std::string name;
        std::string value;
        // A name needs at least one unit between the signs. For "%%TEMP%" the first '%' is copied
        // alone and the second then opens TEMP.
        if (close != std::u16string::npos && close > i + 1
            && native_of(string_of(text.substr(i + 1, close - i - 1)), name) && variable_value(name, value)) {
            out += wide_of_value(value);
            i = close + 1;
        } else if (close != std::u16string::npos && close > i + 1) {
            // An unknown name stays as written; its closing '%' may open the next name.
            out.append(text, i, close - i);
            // With A unset, "%A%TEMP%" first yields "%A", then resumes at the middle '%' and
            // expands TEMP.
            i = close;
        } else {
            out.push_back(text[i++]);
        }
        // Stops at 31,999 units, which leaves room for the terminating zero within the limit.
        if (out.size() >= size_t(ENVIRONMENT_EXPAND_LIMIT))
            return false;
    }
    text.swap(out);
    return true;
}

} // namespace

bool environment_expand_wide(String& text)
{
    std::u16string wide = wide_of(text);
    if (!expand(wide)) {
        last_error_set(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    assign_wide(text, wide);
    return true;
}

bool environment_expand(String& text)
{
    String wide;
    string_multibyte_to_wide(text, wide, CP_ACP);
    if (!environment_expand_wide(wide))
        return false;
    // Reached only after a successful expansion, so text keeps its old value on failure. The limit
    // was applied to UTF-16 units, not to the bytes produced here.
    string_wide_to_multibyte(wide, text, CP_ACP, "?", 0);
    return true;
}

String install_prefix_get_wide()
{
    std::u16string directory = wide_of(program_directory_get_wide());
    // Trailing slashes go first so that "/opt/app/bin/" matches the suffix below; a lone "/" is
    // kept.
    while (directory.size() > 1 && directory.back() == u'/')
        directory.pop_back();
    const std::u16string bin = u"/bin";
    // The slash in the suffix keeps "/opt/cabin" whole, and the strict size test leaves "/bin"
    // itself as it is rather than making it empty.
    if (directory.size() > bin.size()
        && directory.compare(directory.size() - bin.size(), bin.size(), bin) == 0)
        directory.resize(directory.size() - bin.size());
    return string_of(directory);
}

bool environment_variable_get_wide(const char16_t* name, String& out)
{
    // Cleared up front, so out is empty after any failure.
    out.clear();
    std::string native;
    std::string value;
    if (!name || !native_of(String(name), native) || !variable_value(native, value)) {
        last_error_set(ERROR_ENVVAR_NOT_FOUND);
        return false;
    }
    const std::u16string wide = wide_of_value(value);
    if (wide.size() >= size_t(VARIABLE_UNIT_LIMIT))
        return false;
    assign_wide(out, wide);
    return true;
}

void windows_directory_get(String& out)
{
    out = SHARED_DATA_FOLDER;
}

void windows_directory_get_wide(String& out)
{
    out = String(u"/usr/share");
}
