/*
 * Finds a data file by its name, trying the program's own folder before the installation's share
 * folder, and hands the help document's path to the help viewer. The file test runs again on each
 * call, so a file that appears or goes while the program runs changes the answer.
 */
#include "app/main_window/help_document.h"

#include "framework/core/string.h"
#include "framework/platform/path.h"
#include "framework/window/help_launch.h"
#include "framework/window/window_base.h"

#include <sys/stat.h>

namespace {

bool is_file(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string program_data_path_get(const char* name)
{
    String folder_wide = program_directory_get_wide();
    String folder_narrow;
    wide_to_path(folder_wide, folder_narrow, PATH_CODE_PAGE_MARKED);
    std::string folder(folder_narrow.data(), size_t(folder_narrow.length()));
    if (!folder.empty() && folder[0] == PATH_UTF8_MARKER)
        folder.erase(0, 1);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string beside = folder + "/" + name;
    if (is_file(beside))
        return beside;
    // A program in /usr/bin gets the prefix /usr and so /usr/share/tembrola; one in /bin gets an
    // empty prefix and so /share/tembrola.
    const size_t slash = folder.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    return prefix + "/share/tembrola/" + name;
}

std::string help_document_path_get()
{
    return program_data_path_get(HELP_DOCUMENT_NAME);
}

bool help_topic_show(WindowBase* owner, const char* keyword)
{
    const std::string path = help_document_path_get();
    // The launcher takes a narrow path: '|' marks one held as UTF-8.
    const String document(("|" + path).c_str());
    // A null or no longer valid owner gives an empty handle.
    const os::WindowHandle handle
        = owner && WindowBase::is_valid(owner) ? owner->handle_get() : os::WindowHandle {};
    return help_show(handle, document, String(keyword), String());
}
