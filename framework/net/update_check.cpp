/*
 * Finds out whether a newer version of the program exists and, if wanted, downloads its installer
 * to a private folder. update_check_run fetches the product information file, reads version,
 * installer and history entries from it, compares the version with the running one, and asks the
 * user through UpdateCheckWindows before and after the download. The flags remove single questions
 * and messages from that path. What is downloaded is only saved; installing is left to the user,
 * with the product page as the guide. The settings are the state kept here, shared between threads
 * under a lock.
 */
#include "framework/net/update_check.h"

#include "framework/core/code_page.h"
#include "framework/core/date_time.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/net/http_download.h"
#include "framework/net/http_request.h"
#include "framework/net/network_startup.h"
#include "framework/persistence/ini_file.h"
#include "framework/platform/folders.h"
#include "framework/platform/product_identity.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const CAPTION = "Check For Update";

// Guards g_update_settings, which is reached only through the get and set functions below.
std::mutex g_update_settings_lock;
UpdateCheckSettings g_update_settings;
const char* const NOT_AVAILABLE = "Sorry, this feature is not available.";

// The identity's texts may be null pointers; they become empty strings before they are compared or
// formatted.
String text_or_empty(const char* text)
{
    return String(text ? text : "");
}

// The duration text of the elapsed time.
String duration_of(int64_t milliseconds)
{
    // Whole seconds, cut and not rounded: 1999 ms is shown as 1 second.
    char buffer[64];
    duration_text(buffer, milliseconds / 1000, 0);
    return String(buffer);
}

} // namespace

// Joins site and path with one slash between them: "site/" and "/a" lose one, "site" and "a" gain
// one, and with a slash on one side only nothing changes.
String update_site_address(const String& site, const String& path)
{
    String out = site;
    std::string s(site.data(), size_t(site.length()));
    const bool site_slash = !s.empty() && s.back() == '/';
    const bool path_slash = path.length() > 0 && path.data()[0] == '/';
    if (site_slash && path_slash)
        out.set_length(out.length() - 1);
    else if (!site_slash && !path_slash)
        out.append("/");
    out.append(path);
    return out;
}

// found tells only that the version entry exists. An entry that is present but blank gives found
// with an empty version, which update_check_run reports as invalid information and not as missing.
UpdateInformation update_information_read(const String& body)
{
    UpdateInformation information;
    const ProductIdentity& identity = product_identity();
    // The first value name is the version's and is required; the second (installer) and third
    // (history) may be null, and their texts then stay empty.
    if (!identity.update_value_names[0] || !*identity.update_value_names[0])
        return information;
    const String product = text_or_empty(identity.product_name);
    INI_File file;
    file.parse(body, 0);
    if (!file.value_get(String(identity.update_value_names[0]), product, information.version))
        return information;
    information.found = true;
    if (identity.update_value_names[1])
        file.value_get(String(identity.update_value_names[1]), product, information.installer);
    // Unlike the other two, the history is looked up under the catalogue number and not the
    // product name; for number 12 that is the text "12".
    if (identity.update_value_names[2])
        file.value_get(String(identity.update_value_names[2]),
            String(string_format("%d", identity.catalogue_number)), information.history);
    // Values of blanks alone become empty, so the is_empty tests in update_check_run treat them as
    // not given.
    for (String* text : { &information.version, &information.installer, &information.history }) {
        text->trim_start();
        text->trim_end();
    }
    return information;
}

// Product "Demo", version "2.1" and entry "files/demo.tar.gz" give "Setup Demo 2.1.gz": only the
// part after the last slash is searched, and only from its last dot. Without a dot there the name
// has no extension.
String update_installer_name(const String& product, const String& version, const String& installer)
{
    std::string entry(installer.data(), size_t(installer.length()));
    const std::string last = entry.substr(entry.rfind('/') == std::string::npos ? 0 : entry.rfind('/') + 1);
    const size_t dot = last.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : last.substr(dot);
    String name = string_format("Setup %s %s%s", product.data(), version.data(), extension.c_str());
    // A slash in the product name or version would otherwise make the file name a path into
    // another folder.
    name.replace_char('/', '_', true);
    return name;
}

UpdateCheckSettings update_check_settings_get()
{
    std::lock_guard<std::mutex> guard(g_update_settings_lock);
    return g_update_settings;
}

// A limit of 0 or less is replaced by the default under the same lock, so no reader sees it in
// between.
void update_check_settings_set(const UpdateCheckSettings& settings)
{
    std::lock_guard<std::mutex> guard(g_update_settings_lock);
    g_update_settings = settings;
    if (g_update_settings.download_most <= 0)
        g_update_settings.download_most = UPDATE_DOWNLOAD_MOST_DEFAULT;
}

// Returns the folder without a trailing slash and makes it on the way. mkdir fails when the folder
// is already there, which is expected; chmod then gives an existing folder the owner-only mode
// too. Only the last level is created.
String update_folder_get()
{
    String folder = app_data_product_directory_get();
    if (folder.length() > 0 && folder.data()[folder.length() - 1] != '/')
        folder.append("/");
    folder.append("Updates");
    ::mkdir(folder.data(), 0700);
    ::chmod(folder.data(), 0700);
    return folder;
}

// Goes through fetch, compare, ask and download, and returns at the first stage that settles the
// result. newest is emptied at the start and filled once a version was read, so it also holds the
// version when the result is UPDATE_CURRENT, UPDATE_CANCELLED or UPDATE_DOWNLOAD_FAILED.
int update_check_run(UpdateCheckWindows* windows, int flags, String* newest)
{
    if (newest)
        newest->clear();
    ProductIdentity& identity = product_identity();
    // Without windows, an address or a version value name no check is possible; this ends without
    // a message, whatever the flags.
    if (!windows || !product_identity_address_is_set(identity.product_information_file)
        || !identity.update_value_names[0] || !*identity.update_value_names[0])
        return UPDATE_UNKNOWN;
    const String product = text_or_empty(identity.product_name);
    const String running = text_or_empty(identity.version);
    const String address = text_or_empty(identity.product_information_file);
    if (!(flags & UPDATE_NO_WAIT_WINDOW))
        windows->wait_window_show(CAPTION, "Determining newest version...");
    network_startup();
    String body;
    const int code = http_request_run(
        address, &body, HTTP_NO_DEFAULT_PROXY, nullptr, nullptr, String(), nullptr, IP_Address());
    // Closed before any result is looked at, so that no message or question appears while the wait
    // window is up.
    if (!(flags & UPDATE_NO_WAIT_WINDOW))
        windows->wait_window_close();
    // An empty body counts as a failed fetch even with status 200, as there is nothing to read a
    // version from.
    if (code != 200 || body.is_empty()) {
        if (!(flags & UPDATE_NO_ERRORS))
            windows->error_show(
                string_format("Unable to fetch product information file:\r\n%s\r\nHTTP status code: "
                              "%d (%s)\r\nThe most recent version cannot be determined.",
                    address.data(), code, http_status_text(code)));
        return UPDATE_UNKNOWN;
    }
    const UpdateInformation information = update_information_read(body);
    const String& version = information.version;
    const String maker = text_or_empty(identity.maker_full_name);
    const String mailbox = text_or_empty(identity.support_mail);
    if (!information.found) {
        if (!(flags & UPDATE_NO_ERRORS))
            windows->error_show(string_format("Sorry, but no information could be found about this program.  "
                                              "Please contact %s at <%s>.",
                maker.data(), mailbox.data()));
        return UPDATE_UNKNOWN;
    }
    if (version.is_empty()) {
        if (!(flags & UPDATE_NO_ERRORS))
            windows->error_show(
                string_format("Sorry, but the product information is invalid.  Please contact %s at <%s>.",
                    maker.data(), mailbox.data()));
        return UPDATE_UNKNOWN;
    }
    if (newest)
        *newest = version;
    // A running version newer than the published one also counts as current, so nobody is offered
    // a step back.
    if (version_compare(version.data(), running.data()) <= 0) {
        if (!(flags & UPDATE_NO_CURRENT_MESSAGE))
            windows->message_show(string_format("You have the most recent version of %s, version %s.",
                                      product.data(), running.data()),
                CAPTION);
        return UPDATE_CURRENT;
    }
    // Ends before the first question and before anything of the new version is fetched.
    if (flags & UPDATE_ONLY_REPORT)
        return UPDATE_NEWER;
    const String& installer = information.installer;
    const String& history = information.history;
    const String site = text_or_empty(identity.maker_web_site);
    if (!(flags & UPDATE_NO_QUESTION)) {
        const String question
            = string_format("There is a new version of %s:  version %s.  Your current version is "
                            "%s.  To upgrade to the new version, simply install it over the old "
                            "version.",
                product.data(), version.data(), running.data());
        // Left only by Cancel, or by Download when there is an installer. The history, the product
        // page and the "not available" messages all lead back to the same question.
        for (;;) {
            const UpdateCheckWindows::Answer answer = windows->new_version_ask(question);
            if (answer == UpdateCheckWindows::Cancel)
                return UPDATE_CANCELLED;
            if (answer == UpdateCheckWindows::Download) {
                if (!installer.is_empty())
                    break;
                windows->message_show(NOT_AVAILABLE, CAPTION);
            } else if (answer == UpdateCheckWindows::History) {
                if (history.is_empty()) {
                    windows->message_show(NOT_AVAILABLE, CAPTION);
                    continue;
                }
                String text;
                // progress_open may give no display; the download is then told to do without a
                // window.
                DownloadProgressDisplay* display
                    = windows->progress_open("Revision History", "Downloading...");
                const int result = http_download_thread_run(update_site_address(site, history), &text,
                    HTTP_NO_DEFAULT_PROXY | (display ? 0 : DOWNLOAD_NO_WINDOW), String(), nullptr,
                    IP_Address(), nullptr, nullptr, display);
                windows->progress_close();
                if (result == 200)
                    windows->text_window_show(text, "Revision History");
                else
                    windows->error_show(string_format(
                        "Failed to download the revision history.\r\n\r\n%s", http_status_text(result)));
            } else {
                ProductIdentity::product_page_open();
            }
        }
    }
    // Reached with an empty installer only under UPDATE_NO_QUESTION, because the question loop
    // does not let Download through without one.
    if (installer.is_empty()) {
        if (!(flags & UPDATE_NO_ERRORS))
            windows->error_show(NOT_AVAILABLE);
        return UPDATE_DOWNLOAD_FAILED;
    }
    const String download = update_site_address(site, installer);
    DownloadProgressDisplay* display
        = windows->progress_open("Download New Version", string_format("Downloading %s", download.data()));
    const String name = update_installer_name(product, version, installer);
    String path = update_folder_get();
    path.append("/");
    path.append(name);
    // The installer goes straight into its file, at most as many bytes as the settings allow.
    const int64_t most = update_check_settings_get().download_most;
    // The steady clock does not jump when the system time is set, so the elapsed time cannot come
    // out negative.
    const auto started = std::chrono::steady_clock::now();
    const int result = http_download_thread_run(download, nullptr,
        HTTP_NO_DEFAULT_PROXY | (display ? 0 : DOWNLOAD_NO_WINDOW), String(), nullptr, IP_Address(), nullptr,
        nullptr, display, path, most);
    const int64_t elapsed_ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
              .count();
    struct stat saved { };
    // The size is taken from the file on disk. It stays 0 when the download failed or the file
    // cannot be examined, and 0 then falls under the minimum test below.
    const int64_t size = result == 200 && ::stat(path.data(), &saved) == 0 ? int64_t(saved.st_size) : 0;
    windows->progress_close();
    if (result != 200 || size < UPDATE_INSTALLER_MINIMUM) {
        // After a 200 the file is there but too short to be an installer, and it is removed so
        // that nobody tries to install it.
        if (result == 200)
            ::unlink(path.data());
        if (!(flags & UPDATE_NO_ERRORS)) {
            // The status text serves for ordinary failures. A 200 needs its own reason, since its
            // status text would read as success, and the size limit is named so that the user sees
            // which bound was hit.
            String reason(http_status_text(result));
            if (result == 200)
                reason = "Downloaded file is too small - may have been cut off.";
            else if (result == HTTP_ERROR_TOO_LARGE)
                reason = string_format("The file is larger than the %s a download may have.",
                    string_from_byte_size(most).data());
            if (result == HTTP_ERROR_PARAMETER)
                windows->error_show(string_format("Failed to save the new installer to:\r\n%s\r\n\r\n%s",
                    path.data(), "The file cannot be created in that folder."));
            else
                windows->error_show(string_format(
                    "Failed to download new version from %s.\r\n\r\n%s", download.data(), reason.data()));
        }
        return UPDATE_DOWNLOAD_FAILED;
    }
    // Leaves out the install question: the user is told where the file is, and the product page
    // opens straight away.
    if (flags & UPDATE_INSTALL_AT_ONCE) {
        windows->message_show(
            string_format("The new version was successfully downloaded and saved to:\r\n%s\r\n\r\n"
                          "Bytes downloaded: %lld\r\n\r\nInstall it with your system's package "
                          "tools; the product page opens in your browser.",
                path.data(), static_cast<long long>(size)),
            "New Version Saved");
        ProductIdentity::product_page_open();
        return UPDATE_SAVED;
    }
    // At least 1 ms, because the speed divides by it. For example, 5000000 bytes in 2000 ms give
    // 5000000 * 1000 / 2000 = 2500000 bytes per second.
    const int64_t milliseconds = std::max<int64_t>(1, elapsed_ms);
    const String question
        = string_format("The new version was successfully downloaded and saved to:\r\n%s\r\n\r\n"
                        "Bytes downloaded: %s\r\nElapsed time: %s\r\nSpeed: %s per second\r\n\r\n"
                        "Would you like to install the new version?",
            path.data(), string_from_byte_size(size).data(), duration_of(milliseconds).data(),
            string_from_byte_size(size * 1000 / milliseconds).data());
    // Explore opens the folder and asks again; every other answer ends with UPDATE_SAVED, as the
    // file stays in place whether or not the user wants to install it now.
    for (;;) {
        const UpdateCheckWindows::InstallAnswer answer = windows->install_ask(question);
        if (answer == UpdateCheckWindows::Install) {
            // Nothing downloaded is ever run here: the product page tells how to install the version.
            ProductIdentity::product_page_open();
            return UPDATE_SAVED;
        }
        if (answer != UpdateCheckWindows::Explore)
            return UPDATE_SAVED;
        // The folder is asked for again and not cut from path, which also makes it anew if it was
        // deleted while the question was open.
        String folder_wide;
        string_multibyte_to_wide(update_folder_get(), folder_wide, CODE_PAGE_UTF8);
        shell_open_wide(folder_wide, String());
    }
    return UPDATE_SAVED;
}
