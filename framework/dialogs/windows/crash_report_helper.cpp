// The crash report's helper program: taking the report file, the dialog, and the sending.

#include "framework/dialogs/windows/crash_report_helper.h"

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/windows/crash_report_sender.h"
#include "framework/dialogs/windows/exception_dialog.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/crash_report.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/window/framework_gui.h"
#include "framework/window/framework_worker.h"
#include "framework/window/window_layer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder part of a path and its last component; false when the path has no folder part.
bool path_split(const std::string& path, std::string& folder, std::string& name)
{
    // Only the last slash counts: "/tmp/r.txt" gives "/tmp" and "r.txt", "/r.txt" gives "/" and
    // "r.txt". A path ending in a slash has no last component and is refused.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size())
        return false;
    folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    name = path.substr(slash + 1);
    // "." and ".." name folders, not a file in the folder, so they fail although both outputs are
    // already set.
    return name != "." && name != "..";
}

// Compares device and inode numbers instead of text, so two spellings of one folder, such as a
// path through a symbolic link, count as equal. A folder that cannot be examined equals nothing.
bool same_folder(const std::string& a, const std::string& b)
{
    struct stat first { };
    struct stat second { };
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// Run twice by crash_report_file_take, on the path and on the opened file. The mask 077 covers the
// group's and others' rights: mode 0600 passes, 0640 leaves 040 and is refused. The size must stay
// below CRASH_REPORT_CAPACITY, which also bounds the buffer allocated later.
bool report_file_acceptable(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0
        && info.st_nlink == 1 && info.st_size >= 0 && size_t(info.st_size) < CRASH_REPORT_CAPACITY;
}

// The port of the test mode, or 0.
int test_port_get()
{
    const char* value = getenv(CRASH_REPORT_TEST_PORT_VARIABLE);
    if (!value || !*value)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long port = strtol(value, &end, 10);
    // The whole text must be a number from 1 to 65535: "8080" gives 8080, while "80x" stops before
    // its end and "65536" is out of range, so both give 0.
    return errno == 0 && *end == '\0' && port > 0 && port < 65536 ? int(port) : 0;
}

// Only for the test mode: the dialog answers itself with "Inform Us" as soon as it runs.
class AnsweredExceptionDialog : public ExceptionDialog {
public:
    using ExceptionDialog::ExceptionDialog;

    void before_modal() override
    {
        email_box()->text_set(CRASH_REPORT_TEST_EMAIL);
        comments_box()->text_set(CRASH_REPORT_TEST_COMMENTS);
        // Posted rather than pressed here, so that the answer is handled as a command after this
        // method has returned.
        command_post(COMMAND_ANSWER, 0);
    }
    bool command(int32_t id, os::LParam argument) override
    {
        if (id != COMMAND_ANSWER)
            return ExceptionDialog::command(id, argument);
        // Goes through the real button, so the test takes the same way as a user's press.
        inform_button()->fire(0);
        return true;
    }

private:
    static constexpr int32_t COMMAND_ANSWER = 30700;
};

// A message line, or the report itself, on standard error.
void standard_error_write(const char* bytes, size_t length)
{
    (void)fwrite(bytes, 1, length, stderr);
    (void)fflush(stderr);
}

} // namespace

bool crash_report_file_take(const String& path, String& report)
{
    // Cleared first, so that each refusal below leaves the caller with an empty report.
    report.clear();
    String folder_native;
    if (!path_wide_to_native(temp_directory_get_wide(), folder_native))
        return false;
    const std::string given = path.data();
    std::string folder;
    std::string name;
    // A zero byte inside the path would make the C string shorter than the String, which the
    // length comparison catches. The path must be absolute, and its folder must be the temporary
    // folder itself, not one below it.
    if (given.size() != size_t(path.length()) || given.empty() || given[0] != '/'
        || !path_split(given, folder, name) || !same_folder(folder, folder_native.data()))
        return false;
    struct stat before { };
    // lstat does not follow a symbolic link, so a link is seen as a link and fails the
    // regular-file test.
    if (lstat(given.c_str(), &before) != 0 || !report_file_acceptable(before))
        return false;
    // The path may have come to name something else since lstat: O_NOFOLLOW makes the open fail on
    // a link, and O_NONBLOCK keeps it from waiting on a pipe without a writer.
    const int file = open(given.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return false;
    struct stat opened { };
    // Ties the descriptor to the file examined before: same device, same inode, and still
    // acceptable. From here on the descriptor is read, not the path.
    if (fstat(file, &opened) != 0 || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino
        || !report_file_acceptable(opened)) {
        close(file);
        return false;
    }
    std::string bytes(size_t(opened.st_size), '\0');
    size_t got = 0;
    // read may return less than asked for, so the loop gathers the pieces and repeats an
    // interrupted call. An early end of file or an error leaves got short, and the report is
    // refused below.
    while (got < bytes.size()) {
        const ssize_t n = read(file, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(file);
    if (got != bytes.size())
        return false;
    // Deleted only once every byte is in memory; after a failed read the file stays where it is.
    unlink(given.c_str());
    report.append_bytes(bytes.data(), int32_t(bytes.size()));
    return true;
}

int crash_report_helper_main(int argc, char** argv)
{
    String report;
    // The file is taken before the display is tried, so the report is already in memory when there
    // turns out to be no display.
    if (argc < 2 || !crash_report_file_take(String(argv[argc - 1]), report)) {
        const char* text = "The crash report helper was not given a report file it may take.\n";
        standard_error_write(text, strlen(text));
        return CRASH_HELPER_FILE_REFUSED;
    }
    if (!os::window_system_start(os::BackendKind::X11)) {
        const char* text = "The crash report helper cannot reach a display; the report follows.\n";
        standard_error_write(text, strlen(text));
        standard_error_write(report.data(), size_t(report.length()));
        return CRASH_HELPER_NO_DISPLAY;
    }
    // The hooks are set before framework_gui_init runs.
    FrameworkGuiHooks hooks;
    window_layer_hooks_fill(hooks);
    framework_gui_hooks_set(hooks);
    framework_gui_init();
    (void)interface_sound_play(String("AppGPFault"));

    const int port = test_port_get();
    int32_t result = EXCEPTION_DIALOG_EXIT;
    {
        // The inner scope destroys the dialog before the sending and before the framework shuts
        // down.
        std::unique_ptr<ExceptionDialog> dialog = port ? std::make_unique<AnsweredExceptionDialog>(report)
                                                       : std::make_unique<ExceptionDialog>(report);
        result = dialog->show();
    }
    if (result == EXCEPTION_DIALOG_INFORM) {
        CrashReportAddresses addresses = crash_report_addresses_get();
        // A test port replaces both web addresses, and the empty mail address keeps
        // crash_report_deliver from falling back to mail.
        if (port) {
            const std::string base = "http://127.0.0.1:" + std::to_string(port);
            addresses.web_address = String((base + "/formmail").c_str());
            addresses.echo_page = String((base + "/whoami.php").c_str());
            addresses.mail_address.clear();
        }
        (void)crash_report_deliver(report, crash_report_email, crash_report_comments, addresses);
    }
    framework_gui_exit(0);
    os::window_system_stop();
    // The code is the same whether the user declined, the sending failed or it succeeded.
    return CRASH_HELPER_DONE;
}
