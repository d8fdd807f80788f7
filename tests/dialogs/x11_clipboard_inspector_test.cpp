// The clipboard inspector on the X server: text this process put on the clipboard shows its UTF-16 text
// format first, keys in the format list load the chosen format, and a change of the clipboard (F5 at
// once) brings comma-separated data into the table viewer.

#include "framework/dialogs/clipboard_inspector.h"
#include "framework/drawing/clipboard.h"
#include "tests/controls/home_folder.h"
#include "tests/controls/x11_window_png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using x11_dialog::await;

class X11ClipboardInspectorTest : public X11DialogTest {
protected:
    // Built with the fixture object, so it exists before SetUp runs and is destroyed only after
    // TearDown.
    HomeFolder home;
};

// Joins the entries' texts with commas, with none before the first; an empty list gives an empty
// string.
std::string names_of(ListboxControl& list)
{
    std::string names;
    for (int32_t i = 0; i < list.count_get(); ++i)
        names += std::string(names.empty() ? "" : ",") + list.entry_text_get(i).data();
    return names;
}

// Copies by explicit length, so a stray zero or extra character at the end would show up in the
// comparison.
std::u16string viewer_text(ClipboardInspectorWindow& window)
{
    String wide;
    window.text_viewer().text_wide_get(wide);
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

// What the steps saw while the window was open, checked after the run. The defaults fail the
// checks, so a step that was not reached counts as a failure.
struct Seen {
    uint32_t first_format = 0;
    std::u16string first_text;
    std::string names;
    bool text_viewer_shown = false;
    bool home_loaded = false;
    bool csv_in_table = false;
    std::string csv_cell;
};
// The hook is handed the window alone, so its findings reach the test through this global.
Seen g_seen;

void inspector_steps(ClipboardInspectorWindow& window)
{
    const os::WindowHandle handle = window.handle_get();
    ListboxControl& list = window.format_list();
    // Read before any key is sent, so these values are the window's own first choice.
    g_seen.first_format = window.current_format_get();
    g_seen.first_text = viewer_text(window);
    g_seen.names = names_of(list);
    g_seen.text_viewer_shown = window.text_viewer().visible_get();
    // The first entry by keys, as the user picks it.
    if (await(handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000)) {
        list.focus_request(true);
        x11_dialog::type(handle, "Home");
        // The selected row is not enough: the format loaded must also be the one that entry's id
        // names.
        g_seen.home_loaded = await(handle, [&] {
            return list.current_index_get() == 0 && window.current_format_get() == uint32_t(list.entry_id_get(0));
        }, 20000);
    }
    // Another program's spreadsheet cells: the "Csv" format; F5 refreshes at once.
    String csv("Name,Rating\r\nAlpha,50\r\nBeta,75\r\n");
    wnd::clipboard_set(csv, wnd::clipboard_csv_format(), 0);
    x11_dialog::type(handle, "F5");
    // Three lines of data make two rows, as the header line is not counted; cell (1, 1), counted
    // from zero, is therefore Beta's 75.
    g_seen.csv_in_table = await(handle, [&] {
        return window.current_format_get() == wnd::clipboard_csv_format() && window.table_viewer().visible_get()
            && window.table_viewer().row_count_get() == 2;
    }, 20000);
    if (g_seen.csv_in_table)
        g_seen.csv_cell = window.table_viewer().cell_text_get(1, 1).data();
    // Waits for the table to be painted before the optional picture; the result is ignored, so a
    // timeout here fails nothing.
    await(handle, [&] {
        const x11_dialog::ScreenImage image
            = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, window.table_viewer().bounds_get()));
        return image.width() > 0 && image.colours_in(image.rect) > 2;
    }, 20000);
    if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
        x11_dialog::window_png_write(handle, std::string(shot) + ".clipboard-inspector.png");
    // Reached even when a wait above timed out, as failures are recorded rather than returned on.
    window.close(0);
}

TEST_F(X11ClipboardInspectorTest, OwnTextShowsUnicodeTextAndCsvGoesToTheTable)
{
    ASSERT_TRUE(wnd::clipboard_text_set(String("Tembrola clipboard"), 0));
    ClipboardInspectorWindow::shown_hook_set(inspector_steps);
    g_seen = Seen {};
    clipboard_inspector_run(main_window);
    // Cleared so that an inspector opened later in this process does not run these steps.
    ClipboardInspectorWindow::shown_hook_set(nullptr);
    EXPECT_EQ(g_seen.first_format, wnd::CLIPBOARD_UNICODETEXT) << g_seen.names;
    EXPECT_EQ(g_seen.first_text, u"Tembrola clipboard");
    EXPECT_TRUE(g_seen.text_viewer_shown);
    EXPECT_NE(g_seen.names.find("CF_UNICODETEXT"), std::string::npos) << g_seen.names;
    EXPECT_NE(g_seen.names.find("CF_TEXT"), std::string::npos) << g_seen.names;
    EXPECT_TRUE(g_seen.home_loaded);
    EXPECT_TRUE(g_seen.csv_in_table);
    EXPECT_EQ(g_seen.csv_cell, "75");
}

} // namespace
