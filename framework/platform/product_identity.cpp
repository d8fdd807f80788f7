/*
 * Fills the process-wide identity record and opens addresses and files with the desktop's default
 * program. The maker's texts are written during static initialisation;
 * product_identity_product_set then adds the product's and builds the backups folder from the
 * maker's name, so it must run after that. Each way of opening ends in the installed hook or, with
 * none installed, in xdg-open started as a child process. A true result then means that the opener
 * was started, not that the target was shown, since a detached thread waits for its end.
 */
#include "framework/platform/product_identity.h"

#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <atomic>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

// Handed to posix_spawnp so that the opener runs with this process's own environment.
extern char** environ;

namespace {

// The maker's fixed texts. Addresses are placeholders of this project in the reserved ".invalid"
// domain, so nothing can ever reach a real host through them.
struct MakerTexts {
    MakerTexts()
    {
        ProductIdentity& identity = product_identity();
        identity.support_invitation = "If you need assistance or have a suggestion, please let us know!  We "
                                      "offer free email support.";
        identity.maker_web_site = "https://ostrevane.invalid/";
        identity.maker_full_name = "Ostrevane Software Ltd.";
        identity.maker_name = "Ostrevane";
        identity.maker_name_wide = u"Ostrevane";
        identity.edition_text = "Linux Edition";
        identity.technical_support_mail = "techsupport@ostrevane.invalid";
        identity.crash_mail_header = "X-Ostrevane-Internal: 2";
        identity.crash_report_form = "https://ostrevane.invalid/formmail";
        identity.feedback_mail_header = "X-Ostrevane-Internal: 1";
        identity.feedback_form = "https://ostrevane.invalid/formmail";
        identity.spell_checker_page = "https://ostrevane.invalid/spelling";
        identity.support_mail = "support@ostrevane.invalid";
        identity.support_page = "https://ostrevane.invalid/support";
        identity.product_information_file = "https://ostrevane.invalid/Products.INI";
        identity.update_value_names[0] = "CurrentVersion";
        identity.update_value_names[1] = "Installer";
        identity.update_value_names[2] = "History";
    }
};

// Holds no data; it exists so that its constructor fills the record before main runs.
const MakerTexts g_maker_texts;

// Owns the text that project_backups_folder points into, so it must keep its buffer for as long as
// the record is read.
String g_backups_folder;
// Atomic because the hook may be set on one thread while another opens something; null selects
// xdg-open.
std::atomic<ShellOpenHook> g_shell_open_hook { nullptr };

// xdg-open's exit status when it found no program for the target.
constexpr int OPENER_NO_PROGRAM = 3;

bool spawn_opener(
    const String& target_wide, const String& directory_wide, std::function<void()> no_program = nullptr)
{
    std::string target;
    std::string directory;
    // An empty directory is accepted and leaves the child in the current folder; an empty target
    // is refused before anything is started.
    if (target_wide.is_empty() || !path_detail::native_of(target_wide, target)
        || !path_detail::native_of(directory_wide, directory)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder change happens in the child, so this process's own working folder, shared by its
    // threads, stays as it is.
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // "--" is not understood by xdg-open; a target starting with '-' is made a path instead.
    if (target[0] == '-')
        target = "./" + target;
    // The argument takes a pointer into target, so it must be built after the "./" prefix, which
    // can move the text to another buffer.
    char* argv[] = { const_cast<char*>("xdg-open"), target.data(), nullptr };
    pid_t child = 0;
    // posix_spawnp returns the error number instead of setting errno, hence the conversion from
    // its result below.
    int error = posix_spawnp(&child, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        last_error_set(last_error_from_errno(error));
        return false;
    }
    // The opener may wait for the program it starts; reap it without holding up the caller.
    std::thread([child, no_program = std::move(no_program)] {
        // Starting from 0 matters: if waitpid fails for a reason other than EINTR, the status
        // reads as a normal exit with 0 and no_program is not called.
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
        // The callback can run long after the caller has returned, so whatever it captures must
        // still be alive then.
        if (no_program && WIFEXITED(status) && WEXITSTATUS(status) == OPENER_NO_PROGRAM)
            no_program();
    }).detach();
    return true;
}

bool open_address(const char* address)
{
    if (!product_identity_address_is_set(address)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    String wide;
    wide.assign_widened_cstr(address);
    return shell_open_wide(wide, String());
}

} // namespace

ProductIdentity::ProductIdentity()
{
    help_viewer_built_in = true;
}

ProductIdentity& product_identity()
{
    // Built on first use, which lets the static initialiser above write to it whatever the order
    // in which static objects are constructed.
    static ProductIdentity identity;
    return identity;
}

// With catalogue number 42 the backups path ends in the folders "Ostrevane", "Project Backups" and
// "42". The record keeps the pointers it is given, not copies of the texts.
void product_identity_product_set(const char* product_name, const char16_t* product_name_wide,
    const char* product_page, const char* release_history_file, const char* version, int32_t catalogue_number)
{
    ProductIdentity& identity = product_identity();
    identity.product_name = product_name;
    identity.product_name_wide = product_name_wide;
    identity.product_page = product_page;
    identity.release_history_file = release_history_file;
    identity.version = version;
    identity.catalogue_number = catalogue_number;
    String folder = data_directory_get_wide();
    path_append_wide(folder, String(identity.maker_name_wide ? identity.maker_name_wide : u""));
    path_append_wide(folder, String(u"Project Backups"));
    String number;
    number.append_int_wide(catalogue_number);
    path_append_wide(folder, number);
    wide_to_path(folder, g_backups_folder, PATH_CODE_PAGE_MARKED);
    // Taken after the conversion, which may replace the buffer. A second call of this function can
    // likewise leave a pointer read earlier dangling.
    identity.project_backups_folder = g_backups_folder.data();
}

bool product_identity_address_is_set(const char* address)
{
    return address && *address;
}

bool shell_open_watched(const String& target_wide, std::function<void()> no_program)
{
    // Loaded once into a local, so that a hook removed by another thread between the test and the
    // call cannot lead to a call through null.
    ShellOpenHook hook = g_shell_open_hook.load();
    return hook ? hook(target_wide, String()) : spawn_opener(target_wide, String(), std::move(no_program));
}

void shell_open_hook_set(ShellOpenHook hook)
{
    g_shell_open_hook.store(hook);
}

bool shell_open_wide(const String& target_wide, const String& directory_wide)
{
    ShellOpenHook hook = g_shell_open_hook.load();
    return hook ? hook(target_wide, directory_wide) : spawn_opener(target_wide, directory_wide);
}

bool ProductIdentity::web_site_open()
{
    return open_address(product_identity().maker_web_site);
}

bool ProductIdentity::product_page_open()
{
    return open_address(product_identity().product_page);
}

bool ProductIdentity::spell_checker_page_open()
{
    return open_address(product_identity().spell_checker_page);
}

bool ProductIdentity::release_history_show()
{
    // A missing name gives ERROR_FILE_NOT_FOUND here, whereas the address functions above report
    // ERROR_INVALID_PARAMETER.
    const char* file = product_identity().release_history_file;
    if (!product_identity_address_is_set(file)) {
        last_error_set(ERROR_FILE_NOT_FOUND);
        return false;
    }
    String name;
    name.assign_widened_cstr(file);
    String directory = program_directory_get_wide();
    return shell_open_wide(path_join_wide(directory, name), directory);
}
