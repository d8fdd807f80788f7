// The clipboard inspector on the X server: text this process put on the clipboard shows its UTF-16 text
// format first, keys in the format list load the chosen format, and a change of the clipboard (F5 at
// once) brings comma-separated data into the table viewer.

#include "framework/desktop/clipboard.h"
#include "framework/dialogs/tools/clipboard_inspector.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/persistence/framework_folders.h"
#include "tests/controls/home_folder.h"
#include "tests/controls/x11_window_png.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace x11_clipboard_inspector_test {

namespace {

    using x11_dialog::await;

    // The home folder lives as long as the fixture object, which is one test, so two openings of
    // the inspector in the same test share their settings.
    class X11ClipboardInspectorTest : public X11DialogTest {
    protected:
        HomeFolder home;
    };

    // Joins the entries in list order with commas and none in front of the first, as in
    // "CF_UNICODETEXT,CF_TEXT". The tests search the result and print it when an expectation
    // fails.
    std::string names_of(ListboxControl& list)
    {
        std::string names;
        for (int32_t i = 0; i < list.count_get(); ++i)
            names += std::string(names.empty() ? "" : ",") + list.entry_text_get(i).data();
        return names;
    }

    std::u16string viewer_text(ClipboardInspectorWindow& window)
    {
        String wide;
        window.text_viewer().text_wide_get(wide);
        return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
    }

    // Filled by inspector_steps while the window is open and checked after the inspector has
    // returned. The defaults are values the test rejects, so a step that was never reached counts
    // as a failure.
    struct Seen {
        uint32_t first_format = 0;
        std::u16string first_text;
        std::string names;
        bool text_viewer_shown = false;
        bool home_loaded = false;
        bool csv_in_table = false;
        std::string csv_cell;
    };
    Seen g_seen;

    // Called through the shown hook. The first format and text are recorded before anything else,
    // because the keys and the new clipboard data below replace them.
    void inspector_steps(ClipboardInspectorWindow& window)
    {
        const os::WindowHandle handle = window.handle_get();
        ListboxControl& list = window.format_list();
        g_seen.first_format = window.current_format_get();
        g_seen.first_text = viewer_text(window);
        g_seen.names = names_of(list);
        g_seen.text_viewer_shown = window.text_viewer().visible_get();
        // The first entry by keys, as the user picks it.
        if (await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000)) {
            // Keys reach whatever holds the focus, so the list takes it before Home is typed. If
            // the server's focus never arrives, this block is skipped and home_loaded stays false.
            list.focus_request(true);
            x11_dialog::type(handle, "Home");
            g_seen.home_loaded = await(
                handle,
                [&] {
                    // The selection moving to the top is not enough: the loaded format must also
                    // be the one that entry stands for.
                    return list.current_index_get() == 0
                        && window.current_format_get() == uint32_t(list.entry_id_get(0));
                },
                20000);
        }
        // Another program's spreadsheet cells: the "Csv" format; F5 refreshes at once.
        String csv("Name,Rating\r\nAlpha,50\r\nBeta,75\r\n");
        wnd::clipboard_set(csv, wnd::clipboard_csv_format(), 0);
        x11_dialog::type(handle, "F5");
        g_seen.csv_in_table = await(
            handle,
            [&] {
                // The format, the visible viewer and the row count must all agree. Of the three
                // lines of data the first serves as the header, which leaves two rows.
                return window.current_format_get() == wnd::clipboard_csv_format()
                    && window.table_viewer().visible_get() && window.table_viewer().row_count_get() == 2;
            },
            20000);
        // Rows and columns count from zero, so cell 1, 1 is the Rating of Beta, 75. It is read
        // only when the table really holds this data.
        if (g_seen.csv_in_table)
            g_seen.csv_cell = window.table_viewer().cell_text_get(1, 1).data();
        // The result is left unused: the wait only gives the table time to be painted before the
        // picture is taken. More than two colours in its area means that more than a bare
        // background is there.
        await(
            handle,
            [&] {
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(
                    x11_dialog::screen_rect_of(handle, window.table_viewer().bounds_get()));
                return image.width() > 0 && image.colours_in(image.rect) > 2;
            },
            20000);
        // The variable is a path prefix, so "out" gives "out.clipboard-inspector.png". Without it
        // no file is written.
        if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(handle, std::string(shot) + ".clipboard-inspector.png");
        // Ends the window and with it the wait in clipboard_inspector_run, after which the test
        // looks at what was recorded.
        window.close(0);
    }

    TEST_F(X11ClipboardInspectorTest, OwnTextShowsUnicodeTextAndCsvGoesToTheTable)
    {
        // The text must be on the clipboard before the inspector opens, since the first thing the
        // hook records is what the window loaded by itself.
        ASSERT_TRUE(wnd::clipboard_text_set(String("Tembrola clipboard"), 0));
        ClipboardInspectorWindow::shown_hook_set(inspector_steps);
        g_seen = Seen {};
        clipboard_inspector_run(main_window);
        // The hook belongs to the class and not to one window, so it would be called again at the
        // next opening if left set.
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

    struct ViewersSeen {
        bool image_shown = false;
        std::string image_info;
        // Holds the lower zoom limit during the first opening. The second opening reuses it for
        // the splitter's fraction, after the zoom has been checked.
        double zoom_low = 0;
        double zoom_high = 0;
        bool image_painted = false;
        bool rich_shown = false;
        std::string rich_text;
        std::u16string greek_text;
        // Counts the pixels of the Greek text that are not white; the next field counts those that
        // differ from the same area showing question marks.
        int32_t greek_inked = 0;
        int32_t greek_differing = 0;
        bool splitter_shown = false;
        int32_t list_right = 0;
    };
    ViewersSeen g_viewers;

    // Walks one open window through a picture, rich text, Greek letters and question marks, in
    // that order. The picture must already be on the clipboard when the window opens; the others
    // are put there here.
    void viewers_steps(ClipboardInspectorWindow& window)
    {
        const os::WindowHandle handle = window.handle_get();
        g_viewers.splitter_shown = window.splitter().visible_get();
        g_viewers.list_right = window.format_list().bounds_get().right;
        // A 4 x 3 picture of grey: the image viewer with its size and average colour.
        g_viewers.image_shown
            = window.current_format_get() == wnd::CLIPBOARD_DIB && window.image_viewer().visible_get();
        g_viewers.image_info = window.image_info_get().data();
        // Waits for the pixels and not only for the visible flag. The three channels of the grey
        // are equal, so the order of red and blue cannot matter to the comparison.
        g_viewers.image_painted = await(
            handle,
            [&] {
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(
                    x11_dialog::screen_rect_of(handle, window.image_viewer().bounds_get()));
                return image.width() > 0 && image.dominant(image.rect) == 0x808080;
            },
            20000);
        // Each step is worth 0.1 and the zoom stays between 0.1 and 100. The 2000 steps up would
        // add 200 and so stop at 100; the 400 steps down that follow take off 40 and give 60.
        window.zoom_step(-30);
        g_viewers.zoom_low = window.zoom_get();
        window.zoom_step(2000);
        g_viewers.zoom_high = window.zoom_get();
        // Sixty times: the picture fills 240 by 180 pixels.
        window.zoom_step(-400);
        EXPECT_NEAR(window.zoom_get(), 60.0, 1e-9);
        // Four pixels at 60 times make 240 across, and three make 180 down.
        EXPECT_EQ(window.image_viewer().bounds_get().width(), 240);
        EXPECT_TRUE(await(
            handle,
            [&] {
                // The bounds are read anew on each try. Of the 240 by 180 pixels, 43200 in all,
                // fewer than 4320 may differ from the grey.
                const Rect b = window.image_viewer().bounds_get();
                const x11_dialog::ScreenImage image
                    = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, b));
                // Grey throughout but for the smoothing at its edges.
                return image.width() == 240
                    && image.count_other_than(image.rect, 0x808080) < image.width() * image.height() / 10;
            },
            20000));
        os::window_update(handle);
        if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(handle, std::string(shot) + ".clipboard-inspector-image.png");
        // Rich text from another program: the rich text viewer.
        const String rtf(
            "{\\rtf1\\ansi{\\colortbl;\\red200\\green0\\blue0;}Plain {\\b bold} and {\\cf1 red} text\\par "
            "Second line}");
        wnd::clipboard_set(rtf, wnd::clipboard_format_register(String("Rich Text Format")), 0);
        // Refreshes by command, so the steps do not depend on when the window notices the change.
        window.command(ClipboardInspectorWindow::COMMAND_REFRESH, 0);
        g_viewers.rich_shown = await(
            handle, [&] { return window.rich_viewer().visible_get(); }, 20000);
        g_viewers.rich_text = window.rich_viewer().document_get().text_get().data();
        // Painted: the picture is gone and the text shows.
        EXPECT_TRUE(await(
            handle,
            [&] {
                // Looks at a corner the size of the enlarged picture. The area less the pixels of
                // other colours is what is still grey, and that must be under a tenth, so
                // leftovers of the picture fail even when text is drawn over them.
                const Rect b = window.rich_viewer().bounds_get();
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(
                    x11_dialog::screen_rect_of(handle, Rect(b.left, b.top, b.left + 239, b.top + 179)));
                const int32_t area = image.width() * image.height();
                return area > 0 && image.colours_in(image.rect) > 2
                    && area - image.count_other_than(image.rect, 0x808080) < area / 10;
            },
            20000));
        os::window_update(handle);
        if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(handle, std::string(shot) + ".clipboard-inspector-rich.png");
        // Greek (outside Windows-1252) through \u escapes shows its own letters: the viewer's pixels differ
        // from those of the same size of question marks.
        const Rect rich = window.rich_viewer().bounds_get();
        const os::Rect rich_top
            = x11_dialog::screen_rect_of(handle, Rect(rich.left, rich.top, rich.left + 199, rich.top + 59));
        // Puts the rich text on the clipboard and returns the screen once it is drawn. The
        // document's text is compared first, so that the previous text's pixels are not taken for
        // the new ones. When the wait runs out the image may be empty, which the caller checks.
        auto rich_shown_as = [&](const char* rtf, const std::u16string& letters) {
            wnd::clipboard_set(String(rtf), wnd::clipboard_format_register(String("Rich Text Format")), 0);
            window.command(ClipboardInspectorWindow::COMMAND_REFRESH, 0);
            x11_dialog::ScreenImage image;
            EXPECT_TRUE(await(
                handle,
                [&] {
                    if (window.rich_viewer().document_get().text_wide_get() != letters)
                        return false;
                    os::window_update(handle);
                    image = x11_dialog::screen_read(rich_top);
                    return image.width() > 0 && image.count_other_than(image.rect, 0xFFFFFF) > 50;
                },
                20000))
                << rtf;
            return image;
        };
        const x11_dialog::ScreenImage greek
            = rich_shown_as("{\\rtf1\\uc1\\fs56 \\u937?\\u931?\\u936?}", u"\u03A9\u03A3\u03A8");
        g_viewers.greek_text = window.rich_viewer().document_get().text_wide_get();
        os::window_update(handle);
        if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(handle, std::string(shot) + ".clipboard-inspector-greek.png");
        // The same font size with real question marks shows what the Greek would look like if its
        // letters had been replaced.
        const x11_dialog::ScreenImage marks = rich_shown_as("{\\rtf1\\fs56 ?"
                                                            "??}",
            u"???");
        // Equal sizes are needed to compare pixel by pixel with one index. If either picture is
        // missing, both counts stay 0 and the test fails on them.
        if (greek.width() > 0 && greek.width() == marks.width() && greek.height() == marks.height()) {
            g_viewers.greek_inked = greek.count_other_than(greek.rect, 0xFFFFFF);
            for (size_t i = 0; i < greek.pixels.size(); ++i)
                g_viewers.greek_differing += greek.pixels[i] != marks.pixels[i];
        }
        (void)window.splitter().fraction_set(0.4);
        window.close(0);
    }

    TEST_F(X11ClipboardInspectorTest, ImagesAndRichTextHaveTheirViewersAndTheSplitterIsKept)
    {
        DibBitmap grey;
        ASSERT_TRUE(grey.create(4, 3, 24));
        // Every pixel gets the same grey, so the average colour in the viewer's information is
        // exactly that grey.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                ASSERT_TRUE(grey.pixel_set(x, y, 0x808080));
        ASSERT_TRUE(grey.clipboard_copy());
        ClipboardInspectorWindow::shown_hook_set(viewers_steps);
        g_viewers = ViewersSeen {};
        clipboard_inspector_run(main_window);
        ClipboardInspectorWindow::shown_hook_set(nullptr);
        EXPECT_TRUE(g_viewers.splitter_shown);
        EXPECT_GT(g_viewers.list_right, 0);
        EXPECT_TRUE(g_viewers.image_shown);
        EXPECT_EQ(g_viewers.image_info, "Size: 4 x 3\r\nAverage color: 808080");
        EXPECT_TRUE(g_viewers.image_painted);
        EXPECT_DOUBLE_EQ(g_viewers.zoom_low, 0.1);
        EXPECT_DOUBLE_EQ(g_viewers.zoom_high, 100.0);
        EXPECT_TRUE(g_viewers.rich_shown);
        EXPECT_EQ(g_viewers.rich_text, "Plain bold and red text\r\nSecond line");
        EXPECT_EQ(g_viewers.greek_text, u"\u03A9\u03A3\u03A8");
        // The minimum comes first because the next check is relative: with 900 inked pixels more
        // than 300 must differ, but with none a single stray pixel would do.
        EXPECT_GT(g_viewers.greek_inked, 100);
        EXPECT_GT(g_viewers.greek_differing, g_viewers.greek_inked / 3)
            << "the Greek letters are drawn, not '?'";
        // The splitter's place is kept in the inspector's settings and comes back.
        double stored = 0;
        // The second opening only reads the fraction that viewers_steps set before closing. The
        // lambda captures nothing and so cannot reach the local variable; the value travels
        // through the global.
        ClipboardInspectorWindow::shown_hook_set([](ClipboardInspectorWindow& window) {
            g_viewers.zoom_low = window.splitter().fraction_get();
            window.close(0);
        });
        clipboard_inspector_run(main_window);
        ClipboardInspectorWindow::shown_hook_set(nullptr);
        stored = g_viewers.zoom_low;
        EXPECT_NEAR(stored, 0.4, 0.001);
    }

} // namespace

} // namespace x11_clipboard_inspector_test
