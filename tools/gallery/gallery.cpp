// The gallery: opens every window and control kind of the framework with sample content on the
// current X display and writes a PNG picture of each into a folder, so that a developer can look at
// them all at one resolution and under one stock skin.
//
//   gallery --out DIR [--dpi 96|144] [--skin Hyperborean|Linen|Nocturne] [--only NAME]
//
// The resolution is set through the display's Xft.dpi resource for the run (the old resources are put
// back at the end). Each picture is read back from the X server (what a person sees), one file per
// window: DIR/NAME.png.

#include "framework/controls/balloon_help.h"
#include "framework/controls/check_box.h"
#include "framework/controls/debug_window.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/controls/text_view_window.h"
#include "framework/controls/window.h"
#include "framework/core/format.h"
#include "framework/core/memory_stream.h"
#include "framework/desktop/window_services.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/bars/customize_toolbar_dialog.h"
#include "framework/dialogs/bars/toolbar.h"
#include "framework/dialogs/bars/toolbar_window.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/pickers/color_picker.h"
#include "framework/dialogs/pickers/directory_picker.h"
#include "framework/dialogs/pickers/file_picker.h"
#include "framework/dialogs/pickers/font_picker.h"
#include "framework/dialogs/tools/character_map.h"
#include "framework/dialogs/windows/backup_restore_dialog.h"
#include "framework/dialogs/windows/net_windows.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/display_monitors.h"
#include "framework/drawing/glyph_table.h"
#include "framework/drawing/image_file.h"
#include "framework/interface_editor/settings_pages.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/file_backup.h"
#include "framework/platform/folders.h"
#include "framework/skins/skin_files.h"
#include "framework/skins/skin_textures.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_class.h"
#include "framework/window/window_layer.h"
#include "tools/gallery/gallery_x11.h"
#include "tools/gallery/sample_songs_table.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- Pictures ----

// Writes the window's rectangle of the screen as the server shows it into a PNG file.
bool picture_write(os::WindowHandle window, const std::string& path)
{
    // The window can reach past the edge of the screen, so its rectangle is clipped to the screen
    // before it is read. A window spanning -20 to 300 on a screen 1920 wide gives left 0, right
    // 300 and a picture 300 pixels wide.
    os::Rect r = os::window_rect_get(window);
    os::Size const screen = os::screen_size_get();
    r.left = std::max(0, r.left);
    r.top = std::max(0, r.top);
    r.right = std::min(screen.width, r.right);
    r.bottom = std::min(screen.height, r.bottom);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Nothing of the window is left on the screen, for instance when it lies wholly beyond an
    // edge, so there is no picture to write.
    if (width <= 0 || height <= 0)
        return false;
    // The screen is read, not the window's own drawing, so whatever covers the window at this
    // moment ends up in the picture too.
    const std::vector<uint32_t> pixels = gallery_screen_read(r.left, r.top, width, height);
    // A failed read comes back as an empty vector. The size test catches that before the loop
    // below indexes the pixels.
    if (pixels.size() != size_t(width) * size_t(height))
        return false;
    DibBitmap bitmap;
    if (!bitmap.create(width, height, 24))
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The pixels come row by row as 0xRRGGBB with the top byte already cleared, so p >> 16
            // is the red value alone. 0x3C78B4 splits into red 0x3C, green 0x78 and blue 0xB4.
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            (void)bitmap.pixel_set(x, y,
                int64_t(color_pack(int32_t(p >> 16), int32_t((p >> 8) & 0xFF), int32_t(p & 0xFF)).value()));
        }
    return image_save(String(path.c_str()), bitmap);
}

// ---- The main window that takes the pictures ----

constexpr uint32_t TIMER_SHOOT = 9101;
// Started when a picture has been tried; it ends the wait for the window to close, by force if
// need be.
constexpr uint32_t TIMER_FORCE = 9102;
// Does no work in the handler. Its messages wake the loops in await_closed and settle, which would
// otherwise sit in message_get and not look at their deadline while nothing else happens.
constexpr uint32_t TIMER_TICK = 9103;

// The owner of the sample windows and the one that takes their pictures. The work hangs on timers
// because a modal window keeps the calling code blocked in its own message loop: arm starts
// TIMER_SHOOT, the timer fires while the sample window is up, the picture is taken and the window
// told to close, and TIMER_FORCE then finishes the round. Only one picture can be under way at a
// time, since name, target, taken, closed and tries describe just the current one.
class GalleryWindow : public Window {
public:
    // The folder for the PNG files, without a slash at the end; main sets it before the first
    // picture.
    std::string folder;
    std::string name; // the picture being taken
    os::WindowHandle target {}; // the window to take; the foreground window when empty
    // Set once the picture has been tried, whether or not it could be written, or once the search
    // for a window was given up.
    bool taken = false;
    // Set by TIMER_FORCE or when no window turned up, not at the moment the window itself goes
    // away. await_closed needs both this and taken.
    bool closed = false;
    // Counts the TIMER_SHOOT ticks that found no window to take.
    int tries = 0;
    // Full paths of the pictures made, and the names of those that were not made, some with a
    // reason in brackets. They collect over the whole run; main prints them and takes the exit
    // code from the second.
    std::vector<std::string> written, failed;

    // Arms the picture of the next window opened.
    void arm(const std::string& picture, os::WindowHandle window = {})
    {
        name = picture;
        target = window;
        // Both flags are cleared before the timer starts, or await_closed would return at once on
        // the state of the picture before.
        taken = closed = false;
        tries = 0;
        // The 700 ms give the window time to open and paint. The timer repeats until it is killed,
        // which is what makes the later tries happen.
        timer_set(700, TIMER_SHOOT);
    }

    // Carries one picture through its steps. TIMER_SHOOT finds the target, photographs it and asks
    // it to close; TIMER_FORCE, 600 ms later, closes whatever is still there and sets closed. Ids
    // that are not the gallery's go on to the base class.
    void timer(uint32_t id) override
    {
        if (id == TIMER_TICK)
            return;
        if (id == TIMER_FORCE) {
            // Killed first so that it acts once for each picture and cannot fire again into the
            // next one.
            timer_kill(TIMER_FORCE);
            // The window has normally gone by now, so the handle is checked before it is turned
            // into an object and closed by force.
            if (os::window_is_valid(target))
                if (WindowBase* window = window_from_handle(target))
                    (void)window->close(CLOSE_FORCED | CLOSE_NO_FADE);
            closed = true;
            return;
        }
        if (id != TIMER_SHOOT) {
            Window::timer(id);
            return;
        }
        // Without a usable target the foreground window is taken, as modal windows create their
        // handles inside their own run calls, where the caller cannot get at them. The gallery's
        // own window is ruled out, so that the background is not photographed while the sample
        // window is still on its way.
        if (!os::window_is_valid(target)) {
            os::WindowHandle const foreground = os::window_foreground_get();
            if (foreground != handle_get() && os::window_is_valid(foreground))
                target = foreground;
        }
        if (!os::window_is_valid(target)) {
            // Ticks 1 to 19 just wait for the next one; tick 20 gives up, about 14 seconds after
            // arm (20 times 700 ms).
            if (++tries < 20)
                return;
            timer_kill(TIMER_SHOOT);
            failed.push_back(name + " (no window)");
            // There is no window to close, so both flags are set here and TIMER_FORCE is not
            // started.
            taken = closed = true;
            return;
        }
        // Stopped before the painting, the picture and the closing, so that a further tick cannot
        // take the same window twice.
        timer_kill(TIMER_SHOOT);
        // Paints what is still pending, because the picture shows only what has reached the
        // screen.
        if (WindowBase* window = window_from_handle(target))
            window->update_now();
        std::string const path = folder + "/" + name + ".png";
        if (picture_write(target, path))
            written.push_back(path);
        else
            failed.push_back(name);
        // Set even when the picture could not be written: the window must still be closed and the
        // run go on to the next entry.
        taken = true;
        // The window is looked up again and ended by the way that suits its kind: a message window
        // gets the cancelled answer, a dialog gets the Cancel command, and other windows are
        // closed outright without a fade. Ending a modal window is what lets the blocked run call
        // in the entry return.
        if (WindowBase* window = window_from_handle(target)) {
            if (auto* message = dynamic_cast<MessageWindow*>(window))
                message->answer_close(MESSAGE_ANSWER_CANCELLED);
            else if (dynamic_cast<DialogWindow*>(window))
                (void)window->command_post(COMMAND_CANCEL, 0);
            else
                (void)window->close(CLOSE_FORCED | CLOSE_NO_FADE);
        }
        // Gives the window 600 ms to close by itself. This timer starts even if the window has
        // already gone, because closed is set there.
        timer_set(600, TIMER_FORCE);
    }

    // Runs the message loop until the picture is taken and its window closed.
    void await_closed()
    {
        // One message every 20 ms at the longest keeps the loop turning, so the deadline is
        // noticed even when no window has anything to do.
        timer_set(20, TIMER_TICK);
        // The 15 seconds count from this call, not from arm. After a modal window has returned,
        // usually only the wait for TIMER_FORCE is left; for a window that does not block, the
        // whole round from TIMER_SHOOT on runs inside this loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        os::Message message;
        while (!(taken && closed) && std::chrono::steady_clock::now() < deadline) {
            // Zero or less means that the loop was told to quit or that fetching failed, so
            // waiting longer is pointless.
            if (os::message_get(message) <= 0)
                break;
            os::message_translate(message);
            os::message_dispatch(message);
        }
        timer_kill(TIMER_TICK);
        // Only a missing picture counts as a failure here. If the picture was taken and just the
        // closing is late, the entry still counts as done.
        if (!taken)
            failed.push_back(name + " (timed out)");
    }

    // Lets the windows settle (paints, layout) for a while.
    void settle(int ms)
    {
        // Needed for the same reason as in await_closed. Other timers are dispatched here as well,
        // so a picture armed before a call to settle could be taken during it; the entries
        // therefore settle first and arm afterwards.
        timer_set(20, TIMER_TICK);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        os::Message message;
        while (std::chrono::steady_clock::now() < deadline) {
            if (os::message_get(message) <= 0)
                break;
            os::message_translate(message);
            os::message_dispatch(message);
        }
        timer_kill(TIMER_TICK);
    }
};

// A dialog that runs something once it is shown.
class StartDialog : public DialogWindow {
public:
    // May be left empty. It runs inside run_modal, so locals it captures by reference must outlive
    // that call.
    std::function<void()> on_start;
    void before_modal() override
    {
        if (on_start)
            on_start();
    }
};

// A 16 by 16 picture for a toolbar button: a white edge three pixels wide around a 10 by 10 square
// (pixels 3 to 12) of the given colour. The colour has red in its lowest byte, so 0x2060C0 is red
// 0xC0, green 0x60, blue 0x20, an orange, and 0xC04020 is a blue. Gives null if the bitmap cannot
// be made.
std::shared_ptr<CommandImage> square_image(uint32_t colour)
{
    DibBitmap bitmap;
    if (!bitmap.create(16, 16, 24))
        return nullptr;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            (void)bitmap.pixel_set(
                x, y, (x > 2 && x < 13 && y > 2 && y < 13) ? int64_t(colour) : int64_t(0xFFFFFF)); // 0xBBGGRR
    auto image = std::make_shared<CommandImage>();
    image->bitmap_set(bitmap);
    return image;
}

// Replaces the file if it exists, which backup_folder_make relies on to change the same file
// between backups. A failure to write is not reported.
void write_file(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A music folder to browse in the pickers.
fs::path sample_folder_make(const fs::path& base)
{
    fs::path const root = base / "Music";
    // create_directories makes missing parents and accepts folders that are already there.
    for (const char* sub :
        { "Albums", "Albums/Evening Songs", "Albums/Morning Light", "Playlists", "Podcasts" })
        fs::create_directories(root / sub);
    // The contents are filler. The length of the name sets the size, so that a list with a size
    // column has different values to show: "cover.jpg" has 9 characters and gets 9 * 937 = 8433
    // bytes, "01 Intro.flac" has 13 and gets 12181.
    for (const char* file : { "cover.jpg", "01 Intro.flac", "02 A Long Walk Home.flac", "03 Evening.flac",
             "notes.txt", "Bad.m3u" })
        write_file(root / "Albums/Evening Songs" / file, std::string(size_t(std::strlen(file)) * 937, 'x'));
    return root;
}

// A backups folder holding backups made as the program makes them: three versions of one file and
// one of another.
fs::path backup_folder_make(const fs::path& base)
{
    fs::path const folder = base / "Backups";
    fs::create_directories(folder);
    fs::path const library = base / "library.ini", playlist = base / "Evening.m3u";
    // The file is written anew and backed up in each round, so each backup is made from a
    // different text; library.ini itself ends with songs=1200.
    for (int songs : { 1180, 1195, 1200 }) {
        write_file(library, "[Library]\nsongs=" + std::to_string(songs) + "\n");
        (void)file_backup_make_narrow(String(library.string().c_str()), String(folder.string().c_str()));
    }
    write_file(playlist, "#EXTM3U\n01 Intro.flac\n03 Evening.flac\n");
    (void)file_backup_make_narrow(String(playlist.string().c_str()), String(folder.string().c_str()));
    return folder;
}

// The pieces join into one string with nothing between them, so each piece has to bring its own
// semicolon. Blocks must be closed in the text as they were opened: group-start by group-stop,
// cb-start by cb-stop, bar-start by bar-stop. OK and Cancel are not in here; the every_control
// entry adds them after parsing.
const char* const EVERY_CONTROL
    = "text { text='A dialog with every control of the description language.' };"
      "text { text='Name:'; widthgroup=1 }; edit { samerow; text='Evening Songs' };"
      "text { text='Count:'; widthgroup=1 }; edit { samerow; incdec='1,99'; text='12' };"
      "checkbox { text='Shuffle the songs' }; checkbox { text='Repeat the list'; checked };"
      "radio { text='Play in order' }; radio { text='Play at random' };"
      "divider;"
      "text { text='Format:'; widthgroup=1 }; combo { samerow; entries='FLAC,MP3,Ogg Vorbis'; text='MP3' };"
      "text { text='Font:'; widthgroup=1 }; glyph { samerow };"
      "text { text='Colour:'; widthgroup=1 }; color { samerow; format=2; color='40,90,160' };"
      "list { entries='Intro,A Long Walk Home,Evening,Morning Light'; selection='Evening' };"
      "scroll;"
      "group-start { text='Options' }; checkbox { text='Fade between songs' }; cb-start; edit { text='3' }; "
      "cb-stop;"
      "group-stop;"
      "text { text='Folder:'; widthgroup=1 }; edit { samerow; dirspec; text='/tmp' };"
      "bar-start; folder-start { text='Songs' }; checkbox { text='Show lengths' }; edit { text='Artist' };"
      "folder-start { text='Albums' }; checkbox { text='Show covers' }; bar-stop;"
      "button { text='Apply' }";

// One thing the gallery can show. main calls show for one entry after another, and show returns
// only when its window is done with.
struct Entry {
    // What --only is compared with, by its text. It is usually the picture's name too, but
    // settings_pages makes a picture of its own name for each page.
    const char* name;
    std::function<void(GalleryWindow&)> show;
};

// Builds the list in the order in which the windows are shown. The sample folders are made on the
// disk right here, while the windows open only when an entry's show is called. Functions that need
// a folder capture its path by value, because the local paths are gone by then.
std::vector<Entry> entries_make(const fs::path& scratch)
{
    std::vector<Entry> list;
    // Wraps a function that opens a window into a full round. arm has to come before run: a modal
    // run does not return until its window closes, and it is the timer armed here that takes the
    // picture and closes it. If run returns at once with its window still open, await_closed
    // dispatches the timers instead.
    auto modal = [](const char* name, std::function<void(GalleryWindow&)> run) {
        return Entry { name, [name, run](GalleryWindow& main) {
                          main.arm(name);
                          run(main);
                          main.await_closed();
                      } };
    };

    list.push_back(modal("bar_drawer", [](GalleryWindow& main) {
        DialogWindow dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.text_add(ROW_NEW, String("Options of the party playlist"));
        // As the program's own bar drawers: the bar takes the height the window leaves.
        BarDrawerControl* bar = builder.bar_begin(ROW_NEW | ROW_STRETCH_VERTICAL);
        // Set while the bar is still being filled; the folders that follow go into the bar until
        // bar_end.
        bar->separators = true;
        for (const char* name : { "Songs", "Details", "Repetition", "Keystroke", "Remote", "Commercials",
                 "Playlist", "Statistics", "Ratings" }) {
            builder.folder_begin(String(name));
            builder.checkbox_add(ROW_NEW, String("Shuffle the songs of this folder"));
            builder.checkbox_add(ROW_NEW, String("Skip bad recordings"));
        }
        // Ends the bar, so that the OK and Cancel buttons land in the dialog below it and not in
        // the last folder.
        builder.bar_end();
        builder.ok_button_add(ROW_NEW);
        builder.cancel_button_add(0);
        dialog.size_default_set(60, 30);
        (void)dialog.run_modal(&main, String("Bar Drawer"));
    }));
    list.push_back(modal("character_map",
        [](GalleryWindow& main) { (void)character_map_run(&main, 128, 22, String(), nullptr, nullptr); }));
    list.push_back(modal("font_picker", [](GalleryWindow& main) {
        FontPicker picker;
        FontSpec spec(String("Liberation Serif"), 14, FONT_BOLD);
        (void)picker.run(&main, spec, 0);
    }));
    list.push_back(modal("message_information", [](GalleryWindow& main) {
        message_box_show(String("Tembrola"), String("The playlist \"Evening\" was saved with 12 songs."), 0,
            &main, message_flags::ICON_INFORMATION);
    }));
    list.push_back(modal("message_question", [](GalleryWindow& main) {
        MessageWindow window;
        (void)window.run_with_answers(String("Tembrola"),
            String("The playlist \"Evening\" has changed since it was saved. Save it "
                   "before closing?"),
            { String("`Yes"), String("`No"), String("`Cancel") }, message_flags::ICON_QUESTION, &main);
    }));
    list.push_back(modal("message_error", [](GalleryWindow& main) {
        message_box_show(String("Tembrola"),
            String("The file \"/music/Evening.flac\" could not be read: it is "
                   "not a FLAC file."),
            0, &main, message_flags::ICON_ERROR);
    }));
    list.push_back(modal("contact_us", [](GalleryWindow& main) {
        (void)feedback_dialog_run(
            &main, String("support@example.com"), String("https://example.com/support"));
    }));
    list.push_back(modal("update_message", [](GalleryWindow& main) {
        UpdateCheckWindowSet windows(&main);
        windows.message_show(String("You have the newest version of Tembrola."), "Check for Update");
    }));
    list.push_back(modal("update_new_version", [](GalleryWindow& main) {
        UpdateCheckWindowSet windows(&main);
        (void)windows.new_version_ask(String("Tembrola 24.1 is available (you have 24.0). Download it now?"));
    }));
    list.push_back(modal("update_text", [](GalleryWindow& main) {
        UpdateCheckWindowSet windows(&main);
        windows.text_window_show(
            String("What is new in 24.1:\n\n- Faster library scans\n- Gapless playback for "
                   "FLAC\n- The equaliser remembers its presets\n"),
            "Check for Update");
    }));
    list.push_back(modal("color_picker", [](GalleryWindow& main) {
        Color colour(0x3C78B4u);
        (void)color_picker_run(&main, colour, 0, nullptr);
    }));
    // Not built with modal because two windows are nested here: the outer dialog must be up before
    // the picker opens, and the picture is to be of the picker. on_start arms the picture just
    // before the picker runs. When the timer has closed the picker, the Cancel command posted to
    // the outer dialog ends that one too, and run_modal returns.
    list.push_back(Entry { "color_picker_from_field", [](GalleryWindow& main) {
                              StartDialog dialog;
                              DialogBuilder& builder = dialog.builder_get();
                              builder.label_add(ROW_NEW, String("Colour:"));
                              EditboxControl* field = builder.editbox_add(0);
                              builder.ok_button_add(ROW_NEW);
                              // Capturing by reference works because run_modal below calls this
                              // while main, dialog and field are still alive.
                              dialog.on_start = [&] {
                                  main.arm("color_picker_from_field");
                                  Color colour(0x3C78B4u);
                                  (void)color_picker_run(&dialog, colour, 0, field);
                                  (void)dialog.command_post(COMMAND_CANCEL, 0);
                              };
                              (void)dialog.run_modal(&main, String("Colour field"));
                              main.await_closed();
                          } });
    fs::path const music = sample_folder_make(scratch);
    list.push_back(modal("file_picker", [music](GalleryWindow& main) {
        String text((music / "Albums/Evening Songs").string().c_str());
        (void)file_picker_run(&main, text, String("Open Songs"), false, nullptr);
    }));
    list.push_back(modal("choose_directory", [music](GalleryWindow& main) {
        DirectoryPicker picker;
        (void)picker.run(&main, String((music / "Albums/Evening Songs").string().c_str()));
    }));
    list.push_back(modal("table_100_rows", [](GalleryWindow& main) {
        DialogWindow dialog;
        DialogBuilder& builder = dialog.builder_get();
        (void)sample_songs_table_add(builder);
        builder.ok_button_add(ROW_NEW);
        builder.cancel_button_add(0);
        (void)dialog.run_modal(&main, String("Songs"));
    }));
    // A toolbar needs a window to sit in, so this entry makes a plain one, and its handle is given
    // to arm: the picture shows the whole owner window with the bar in it. Nothing here is modal,
    // so await_closed does all the message handling.
    list.push_back(Entry { "toolbar", [](GalleryWindow& main) {
                              Window owner;
                              WindowCreateOptions options;
                              options.title_wide = u"Toolbar";
                              options.style = os::WS_POPUP | os::WS_VISIBLE;
                              options.position = { 40, 40 };
                              options.size = { 760, 120 };
                              if (!owner.create(options))
                                  return;
                              ToolbarWindow toolbar;
                              Toolbar& bar = toolbar.toolbar();
                              (void)bar.button_add(square_image(0x2060C0), 101, 0, "Play", "Play", 0, "Play");
                              (void)bar.button_add(square_image(0xC04020), 102, 0, "Stop", "Stop", 0, "Stop");
                              (void)bar.button_add_glyph(GLYPH_ARROW_RIGHT, 103, 0, "Next", "Next", 0);
                              (void)bar.button_add_glyph(GLYPH_ARROW_LEFT, 104, 0, "Previous", "Previous", 0);
                              (void)bar.text_add(String("Volume"), 0);
                              (void)bar.slider_add(12.0, "Volume", "Volume", 0);
                              (void)bar.checkbox_add("Shuffle", 120, "Shuffle", "Shuffle", 0);
                              // The item or its control may not be the expected kind, so both are
                              // checked before the entries are filled in.
                              if (ToolItem* view = bar.combobox_add(8.0, 121, "View", "View", 0))
                                  if (auto* combo = dynamic_cast<ComboboxControl*>(view->control.get())) {
                                      // The entries get the ids 1, 2 and 3, as the number is
                                      // raised before it is used.
                                      int32_t id = 0;
                                      for (const char* name : { "Songs", "Albums", "Artists" })
                                          (void)combo->entry_add(String(name), ++id, String(), 0);
                                      (void)combo->text_set("Songs");
                                  }
                              (void)toolbar.attach(&owner, 0);
                              (void)toolbar.place(owner.client_size_get().width);
                              toolbar.show_all();
                              // Half a second for layout and painting before the picture is armed.
                              main.settle(500);
                              main.arm("toolbar", owner.handle_get());
                              main.await_closed();
                              // The owner has been closed by now, which may have taken the
                              // toolbar's window with it, so the handle is destroyed only if there
                              // still is one.
                              if (toolbar.has_handle())
                                  toolbar.handle_destroy();
                          } });
    list.push_back(modal("customize_toolbar", [](GalleryWindow& main) {
        // This toolbar is not attached to a window; it only supplies the items that the dialog
        // lists.
        ToolbarWindow toolbar;
        Toolbar& bar = toolbar.toolbar();
        (void)bar.button_add(square_image(0x2060C0), 101, 0, "Play", "Play", 0, "Play");
        (void)bar.button_add(square_image(0xC04020), 102, 0, "Stop", "Stop", 0, "Stop");
        (void)bar.checkbox_add("Shuffle", 120, "Shuffle", "Shuffle", 0);
        CustomizeToolbarDialog dialog;
        (void)dialog.run(&main, bar);
    }));
    list.push_back(
        Entry { "settings_pages", [](GalleryWindow& main) {
                   // The number goes up for each path, even if its page is then skipped, so a page
                   // keeps its number whether or not the ones before it could be built.
                   int index = 0;
                   for (String const& path : settings_page_paths()) {
                       std::string name = "settings_" + std::to_string(++index) + "_";
                       std::string const title(path.data());
                       // Letters and digits are kept in lower case and other characters become
                       // underscores, so a slash in the path cannot turn into a folder in the file
                       // name. A third path "Display/Fonts" would give settings_3_display_fonts.
                       for (char c : title)
                           name += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '_';
                       SettingsPage page;
                       // Checked before arm, so a page that does not build leaves no picture
                       // waiting.
                       if (!page.page_build(path))
                           continue;
                       // Loaded after the controls exist and before the page is shown, so that the
                       // picture has values in it.
                       page.values_load();
                       main.arm(name);
                       (void)page.run_modal(&main, path);
                       main.await_closed();
                   }
               } });
    list.push_back(modal("text_view", [](GalleryWindow& main) {
        std::string text;
        // 200 lines, more than a window of normal height can show at once, so that scrolling has
        // something to do.
        for (int line = 1; line <= 200; ++line)
            text += "Line " + std::to_string(line) + ": the library scan found \"Evening Songs/0"
                + std::to_string(line % 10) + " Evening.flac\"\n";
        (void)text_view_show(&main, String("Scan Report"), String(text.c_str()), nullptr, 0);
    }));
    list.push_back(Entry { "wait_window", [](GalleryWindow& main) {
                              // The call comes back with the window still open, so its handle can
                              // be handed to arm. If it gives null, the empty handle makes the
                              // timer take the foreground window instead.
                              WaitWindow* window = wait_window_open(&main, String("Library"),
                                  String("Scanning the music folders..."), 0, nullptr);
                              main.settle(400);
                              main.arm("wait_window", window ? window->handle_get() : os::WindowHandle {});
                              main.await_closed();
                              wait_window_close();
                          } });
    list.push_back(
        Entry { "progress_window", [](GalleryWindow& main) {
                   ProgressWindow* window = progress_window_open(
                       &main, String("Copying"), String("Copying 25 songs to the player..."), nullptr, 0);
                   // Moves the progress on in eight steps, from 0.05 to 0.40, with messages
                   // handled for 150 ms after each so that the window can paint. The picture is
                   // armed only afterwards and so shows a job that is part way through.
                   for (int step = 1; step <= 8; ++step) {
                       (void)progress_window_update(0.05 * step);
                       main.settle(150);
                   }
                   main.arm("progress_window", window ? window->handle_get() : os::WindowHandle {});
                   main.await_closed();
                   (void)progress_window_close();
               } });
    fs::path const backups = backup_folder_make(scratch);
    list.push_back(modal("restore_backup", [backups](GalleryWindow& main) {
        String restored;
        (void)backup_restore_dialog_run_narrow(&main, String(backups.string().c_str()), String(), restored);
    }));
    list.push_back(modal("debug_window", [](GalleryWindow& main) { main.debug_window_show(); }));
    list.push_back(modal("every_control", [](GalleryWindow& main) {
        DialogWindow dialog;
        MemoryStream stream;
        stream.write(EVERY_CONTROL, int32_t(std::strlen(EVERY_CONTROL)));
        // Back to the start, since writing left the stream at its end and the parser reads from
        // the current place.
        stream.seek(0);
        int32_t position = -1;
        String error;
        // The place and the text of the error go to stderr, which helps when EVERY_CONTROL is
        // changed. The dialog is not shown then, but the picture is already armed, so await_closed
        // still runs for this entry.
        if (!dialog.builder_get().description_parse(&dialog, stream, &position, &error)) {
            std::fprintf(
                stderr, "gallery: the description does not parse at %d: %s\n", position, error.data());
            return;
        }
        dialog.builder_get().ok_button_add(ROW_NEW);
        dialog.builder_get().cancel_button_add(0);
        (void)dialog.run_modal(&main, String("Every Control"));
    }));
    return list;
}

// Returns the exit code for a wrong command line, so that main can print the help and leave in one
// statement. 2 keeps it apart from 1, which stands for a run that failed.
int usage()
{
    std::fprintf(stderr,
        "usage: gallery --out DIR [--dpi 96|144] [--skin Hyperborean|Linen|Nocturne] [--only NAME]\n");
    return 2;
}

} // namespace

// Returns 0 if no picture failed, 1 if one did or the display or main window could not be opened,
// and 2 for a wrong command line. The order matters: the resolution and the environment are set
// before the framework starts, and the framework is shut down before either is cleaned up.
int main(int argc, char** argv)
{
    std::string out, skin, only;
    int dpi = 96;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        // Every option takes a value, so a last argument with nothing after it is a mistake,
        // whatever it says.
        if (i + 1 >= argc)
            return usage();
        if (arg == "--out")
            out = argv[++i];
        else if (arg == "--dpi")
            dpi = std::atoi(argv[++i]);
        else if (arg == "--skin")
            skin = argv[++i];
        else if (arg == "--only")
            only = argv[++i];
        else
            return usage();
    }
    // atoi gives 0 for text that is not a number, and the lower bound turns that away as well.
    // Values from 48 to 480 are accepted, not only the two in the help text.
    if (out.empty() || dpi < 48 || dpi > 480)
        return usage();
    fs::create_directories(out);
    // Made absolute so that the paths printed at the end are complete wherever they are read.
    out = fs::absolute(out).string();

    if (!gallery_dpi_set(dpi)) {
        std::fprintf(stderr, "gallery: no X display (set DISPLAY)\n");
        return 1;
    }

    // The process id keeps gallery runs going on at the same time out of each other's files.
    fs::path const scratch = fs::temp_directory_path() / ("tembrola-gallery-" + std::to_string(getpid()));
    fs::create_directories(scratch);

    // The program's own start-up, on settings of the run's own (the developer's stay untouched).
    for (const char* name :
        { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        unsetenv(name);
    // With the XDG variables gone, the standard places for settings, data and caches are derived
    // from HOME, so pointing HOME into the scratch folder moves them all. This has to be done
    // before the framework starts and looks them up.
    fs::create_directories(scratch / "home");
    setenv("HOME", (scratch / "home").c_str(), 1);
    shared_data_directory_set(String(TEMBROLA_SKIN_SET_DIR));
    // The hooks are gathered in one object and handed over before framework_gui_init, so they are
    // in place when the start-up runs.
    FrameworkGuiHooks hooks = framework_gui_hooks_standard();
    window_layer_hooks_fill(hooks);
    balloon_help_hooks_fill(hooks);
    framework_gui_hooks_set(hooks);
    framework_gui_init();
    dialogs_install();
    net_windows_install();
    monitors_refresh();
    // The start-up set the installed shared folder; the stock skins and their textures come from the
    // source tree instead.
    shared_data_directory_set(String(TEMBROLA_SKIN_SET_DIR));
    stock_textures_load();
    if (skin.empty())
        skin = default_skin_name();
    // A skin that does not load is only reported; the pictures are still taken.
    if (!skin.empty() && !skin_apply_by_name(String(skin.c_str())))
        std::fprintf(stderr, "gallery: the skin \"%s\" did not load\n", skin.c_str());

    int result = 0;
    {
        // The inner block ends the main window's life before framework_gui_shutdown is called.
        GalleryWindow main;
        main.folder = out;
        WindowCreateOptions options;
        options.title_wide = u"Tembrola Gallery";
        // A bare window at the top left corner, without a title bar from the window manager's side
        // of things to count on; it serves as parent for the sample windows and is not
        // photographed itself.
        options.style = os::WS_POPUP | os::WS_VISIBLE;
        options.position = { 0, 0 };
        options.size = { 1200, 900 };
        if (!main.create(options)) {
            std::fprintf(stderr, "gallery: the main window did not open\n");
            result = 1;
        } else {
            for (const Entry& entry : entries_make(scratch)) {
                // Names the entry, not the picture: "settings_pages" takes all the settings pages,
                // while the name of a single page's picture matches nothing.
                if (!only.empty() && only != entry.name)
                    continue;
                std::fprintf(stderr, "gallery: %s\n", entry.name);
                entry.show(main);
            }
            // The finished paths go to standard output and everything else to stderr, so a script
            // can read the list of pictures by itself.
            for (const std::string& path : main.written)
                std::printf("%s\n", path.c_str());
            for (const std::string& name : main.failed)
                std::fprintf(stderr, "gallery: no picture of %s\n", name.c_str());
            result = main.failed.empty() ? 0 : 1;
            (void)main.close(CLOSE_FORCED | CLOSE_NO_FADE);
        }
    }
    framework_gui_shutdown();
    // Put back only after the framework has shut down, so the resolution stays the same for as
    // long as it runs.
    gallery_dpi_restore();
    std::error_code ignored;
    // The form with an error code does not throw, so a file that cannot be removed does not change
    // the result of the run.
    fs::remove_all(scratch, ignored);
    return result;
}
