#pragma once

#include "framework/core/string.h"

#include <cstdint>

class DownloadProgressDisplay;

// Results of update_check_run.
inline constexpr int UPDATE_CLOSING = 0; // never on this system: no installer is started
inline constexpr int UPDATE_UNKNOWN = 1; // nothing was determined
inline constexpr int UPDATE_CURRENT = 2; // the running version is the newest
inline constexpr int UPDATE_CANCELLED = 4; // a newer version exists and the user cancelled
inline constexpr int UPDATE_DOWNLOAD_FAILED = 5; // the download or the saving failed
inline constexpr int UPDATE_SAVED = 6; // the new version was saved (and is never run from here)
inline constexpr int UPDATE_NEWER = 7; // a newer version exists (flag UPDATE_ONLY_REPORT)

// Flags of update_check_run.
inline constexpr int UPDATE_NO_ERRORS = 0x1;
inline constexpr int UPDATE_NO_CURRENT_MESSAGE = 0x2;
inline constexpr int UPDATE_NO_QUESTION = 0x8; // download at once
inline constexpr int UPDATE_NO_WAIT_WINDOW = 0x10;
inline constexpr int UPDATE_INSTALL_AT_ONCE = 0x20; // no question after the download: the page opens at once
inline constexpr int UPDATE_ONLY_REPORT = 0x40;

// The least size of a downloaded installer; anything shorter was cut off.
inline constexpr int32_t UPDATE_INSTALLER_MINIMUM = 100000;
// The largest installer downloaded unless the settings say otherwise.
inline constexpr int64_t UPDATE_DOWNLOAD_MOST_DEFAULT = int64_t { 256 } * 1024 * 1024;

// The settings of the update check.
struct UpdateCheckSettings {
    // The most bytes a downloaded installer may have: a server that announces more, or sends more
    // without announcing a length, fails the download ("Response too large") and no file is left.
    int64_t download_most = UPDATE_DOWNLOAD_MOST_DEFAULT;
};
UpdateCheckSettings update_check_settings_get();
// Values at or below 0 mean the default.
void update_check_settings_set(const UpdateCheckSettings& settings);

// The windows of the update check, supplied by the window layer (and by tests).
class UpdateCheckWindows {
public:
    enum Answer { Download, History, HomePage, Cancel };
    enum InstallAnswer { Install, Explore, InstallCancel };
    virtual ~UpdateCheckWindows() = default;
    virtual void wait_window_show(const char* caption, const char* text) = 0;
    virtual void wait_window_close() = 0;
    virtual void message_show(const String& text, const char* caption) = 0;
    virtual void error_show(const String& text) = 0;
    // The question about the new version: Download, History, Home Page or Cancel.
    virtual Answer new_version_ask(const String& text) = 0;
    virtual void text_window_show(const String& text, const char* caption) = 0;
    // The progress window of the download; null for none.
    virtual DownloadProgressDisplay* progress_open(const char* caption, const String& text) = 0;
    virtual void progress_close() = 0;
    // The question after a saved download: Install (the product page opens), Explore (the folder of the
    // saved installer opens) or Cancel.
    virtual InstallAnswer install_ask(const String& text) = 0;
};

// Finds out whether the product information file names a newer version of the running product; the
// newest version text goes to newest when given. On this system programs are installed from packages or
// from source, so a downloaded installer is saved (straight into its file, through a temporary one beside
// it, at most download_most bytes) in the user's own "Updates" folder (mode 0700) and
// never run: the user is told where it is and asked whether to install; Install opens the product page
// in the browser (at once with UPDATE_INSTALL_AT_ONCE), Explore opens the Updates folder and asks again.
// Without windows (null) the result is 1.
int update_check_run(UpdateCheckWindows* windows, int flags, String* newest);
// What the product information file (an INI text) says of the running product: the newest version under
// the first of the identity's update value names, the installer's path on the maker's web site under the
// second and the revision history's under the third (in the section of the catalogue number); each
// trimmed, empty where absent. found is false when the file names no version of the product.
struct UpdateInformation {
    bool found = false;
    String version;
    String installer;
    String history;
};
UpdateInformation update_information_read(const String& body);
// A path on the maker's web site: '/' between the two unless the site ends with one or the path begins
// with one (then only one of them is kept).
String update_site_address(const String& site, const String& path);
// The name a downloaded installer is saved under: "Setup ", the product, a blank, the version and the
// extension of the installer's last path element, every '/' made '_'.
String update_installer_name(const String& product, const String& version, const String& installer);
// The user's own folder of downloaded installers (created, 0700): the product's data folder and "Updates".
String update_folder_get();
