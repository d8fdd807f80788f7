// Tables and text reports on an X server of their own at 96 and 144 dpi (Xft.dpi), opened as the
// program opens them: the Customize Toolbar dialog, the file picker and a dialog with a table of songs
// show every column's title and every text of their rows whole, read back from the screen (no text cut
// short, no horizontal scroll bar while all columns fit, the view's spare room given to the columns);
// a width the user chose stays; a report with a long path line opens wide enough to show it.

#include "framework/controls/table/table.h"
#include "framework/controls/text_view_window.h"
#include "framework/core/code_page.h"
#include "framework/core/format.h"
#include "framework/dialogs/bars/customize_toolbar_dialog.h"
#include "framework/dialogs/bars/toolbar.h"
#include "framework/dialogs/bars/toolbar_window.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/pickers/file_picker.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/os/drawing/gdi.h"
#include "framework/persistence/framework_folders.h"
#include "tests/controls/home_folder.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_dpi_display.h"
#include "tools/gallery/sample_songs_table.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace x11_whole_texts_test {

namespace {

    namespace fs = std::filesystem;
    using x11_dialog::await;

    constexpr int32_t AWAIT_MS = 20000;

    // The window layer on a private Xvfb whose Xft.dpi is the test's parameter; DISPLAY names that
    // server while the test runs.
    class X11WholeTextsTest : public X11DialogTest, public ::testing::WithParamInterface<int> {
    protected:
        void SetUp() override
        {
            if (!m_display.available())
                GTEST_SKIP() << "no Xvfb to start";
            ASSERT_TRUE(m_display.enter(GetParam()));
            // The settings files of a home of the test's own: the widths a test chooses are kept there.
            m_home.emplace();
            X11DialogTest::SetUp();
            if (HasFatalFailure())
                return;
            settings_startup();
            global_ini_check();
            ASSERT_EQ(os::screen_dpi_get(), GetParam());
        }
        void TearDown() override
        {
            if (!m_display.available())
                return;
            X11DialogTest::TearDown();
            m_display.leave();
            m_home.reset();
        }
        std::string shot_name(const std::string& what) const
        {
            return what + "-" + std::to_string(GetParam()) + "dpi";
        }

        x11_dialog::DpiDisplay m_display { "1920x1080x24" }; // the screen of the gallery's pictures
        std::optional<HomeFolder> m_home;
    };

    bool differs(uint32_t a, uint32_t b)
    {
        int32_t sum = 0;
        for (int shift : { 0, 8, 16 })
            sum += std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF));
        return sum > 120;
    }

    // The width of what is drawn in a part of the screen: the columns of pixels that stand out from
    // the part's most frequent colour.
    int32_t ink_width(const x11_dialog::ScreenImage& image, os::Rect part)
    {
        const uint32_t back = image.dominant(part);
        int32_t left = INT32_MAX, right = -1;
        for (int32_t y = std::max(part.top, image.rect.top); y < std::min(part.bottom, image.rect.bottom);
             ++y)
            for (int32_t x = std::max(part.left, image.rect.left); x < std::min(part.right, image.rect.right);
                 ++x)
                if (differs(image.at(x, y), back)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right >= left ? right - left + 1 : 0;
    }

    std::string narrow(const String& wide)
    {
        String out;
        string_wide_to_multibyte(wide, out, CODE_PAGE_UTF8, nullptr, 0);
        return out.data();
    }

    // Every shown column of the table shows its title and the texts of the rows in view whole: each is
    // measured in the table's font against its column's width, and what the screen shows of each text
    // is as wide as the text. While all columns fit the view there is no horizontal scroll bar and the
    // last column reaches the view's right edge.
    void expect_whole_texts(Window& window, TableControl& table, const std::string& shot)
    {
        ASSERT_GT(table.column_count_get(), 0);
        ASSERT_GT(table.row_count_get(), 0);
        const os::WindowHandle handle = window.handle_get();
        // Every paint on the screen first.
        ASSERT_TRUE(await(
            handle, [&] { return x11_dialog::paint_settled(window); }, AWAIT_MS));
        window.update_now();
        (void)x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), shot.c_str());
        const x11_dialog::ScreenImage image = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
        ASSERT_GT(image.width(), 0);

        FontSpec spec;
        table.font_spec_get(spec);
        Canvas& canvas = window;
        ASSERT_NE(canvas.font_push(spec, true), nullptr);
        const int32_t inset = table.cell_text_inset_get();
        const int32_t slack = std::max(3, inset); // the side bearings of the first and last letters
        const Rect area = table.rows_area_get();
        SCOPED_TRACE("widths " + std::string(table.column_widths_text_get().data()) + " in a view of "
            + std::to_string(area.right - area.left + 1) + " px");
        int32_t last_right = area.left - 1;
        for (int32_t c = 0; c < table.column_count_get(); ++c) {
            const TableColumn* column = table.column_get(c);
            if (!column->shown_is())
                continue;
            const int32_t width = table.column_width_get(c);
            const std::string title = narrow(table.column_title_get(c));
            SCOPED_TRACE("column \"" + title + "\" " + std::to_string(width) + " px");
            EXPECT_GE(width, const_cast<ButtonControl&>(column->header).width_preferred_get())
                << "the title is shown whole";
            EXPECT_LE(column->header.bounds_get().right, area.right) << "the title is in view";
            for (int32_t i = 0; i < table.full_rows_visible_get(); ++i) {
                const int32_t row = table.row_at(table.top_row_get() + i);
                if (row < 0)
                    break;
                if (table.column_is_checkbox(c))
                    continue;
                const String text = table.cell_text_get_wide(row, c);
                if (text.length_wide() == 0)
                    continue;
                const int32_t measured = canvas.text_width_gdi_wide_get(text.data_wide(), text.length_wide());
                EXPECT_LE(measured + 2 * inset, width) << "\"" << narrow(text) << "\" fits its column";
                const Rect cell = table.cell_rect_get(row, c);
                ASSERT_TRUE(cell.right >= cell.left && cell.bottom >= cell.top);
                EXPECT_LE(cell.right, area.right) << "\"" << narrow(text) << "\" is in view";
                const os::Rect on_screen = x11_dialog::screen_rect_of(
                    handle, Rect(cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1));
                EXPECT_GE(ink_width(image, on_screen), measured - slack)
                    << "\"" << narrow(text) << "\" is drawn whole, not cut short";
            }
            last_right = area.left - table.scroll_x_get() + table.column_right_x(c);
        }
        canvas.font_pop();
        EXPECT_FALSE(table.horizontal_bar_needed()) << "every column fits: no horizontal scroll bar";
        EXPECT_GE(last_right, area.right - table.column_gap_get() - 1)
            << "the spare room goes to the columns";
    }

    std::shared_ptr<CommandImage> square_image()
    {
        DibBitmap bitmap;
        EXPECT_TRUE(bitmap.create(16, 16, 24));
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                EXPECT_TRUE(bitmap.pixel_set(x, y, 0x2060C0));
        auto image = std::make_shared<CommandImage>();
        image->bitmap_set(bitmap);
        return image;
    }

    // The Customize Toolbar dialog running its checks once it is shown, then cancelled.
    class CheckedCustomizeDialog : public CustomizeToolbarDialog {
    public:
        std::function<void(CheckedCustomizeDialog&)> check;
        void before_modal() override
        {
            CustomizeToolbarDialog::before_modal();
            if (check)
                check(*this);
            command_post(COMMAND_CANCEL, 0);
        }
    };

    void toolbar_fill(Toolbar& bar)
    {
        (void)bar.button_add(square_image(), 101, 0, "Play", "Play", 0, "Play");
        (void)bar.button_add(square_image(), 102, 0, "Stop", "Stop", 0, "Stop the song being played");
        (void)bar.checkbox_add("Shuffle", 120, "Shuffle", "Shuffle", 0);
    }

    TEST_P(X11WholeTextsTest, CustomizeToolbarShowsEveryColumnWhole)
    {
        ToolbarWindow toolbar;
        toolbar_fill(toolbar.toolbar());
        CheckedCustomizeDialog dialog;
        bool checked = false;
        dialog.check = [&](CheckedCustomizeDialog& shown) {
            const os::WindowHandle handle = shown.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            expect_whole_texts(shown, *shown.table_get(), shot_name("customize-toolbar"));
            checked = true;
        };
        (void)dialog.run(&main_window, toolbar.toolbar());
        EXPECT_TRUE(checked);
    }

    // The widths the user chose in the dialog are kept with its settings and come back as they were.
    TEST_P(X11WholeTextsTest, CustomizeToolbarKeepsTheWidthsTheUserChose)
    {
        ToolbarWindow toolbar;
        toolbar_fill(toolbar.toolbar());
        std::string fitted;
        {
            CheckedCustomizeDialog dialog;
            dialog.check = [&](CheckedCustomizeDialog& shown) {
                const os::WindowHandle handle = shown.handle_get();
                ASSERT_TRUE(await(
                    handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
                fitted = shown.table_get()->column_widths_text_get().data();
            };
            (void)dialog.run(&main_window, toolbar.toolbar());
        }
        {
            CheckedCustomizeDialog dialog;
            dialog.check = [&](CheckedCustomizeDialog& shown) {
                const os::WindowHandle handle = shown.handle_get();
                ASSERT_TRUE(await(
                    handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
                EXPECT_EQ(shown.table_get()->column_widths_text_get().data(), fitted)
                    << "widths nobody chose are fitted again, not pinned";
                ASSERT_TRUE(shown.table_get()->column_width_set(0, 77)); // as a drag of the border does
            };
            (void)dialog.run(&main_window, toolbar.toolbar());
        }
        {
            CheckedCustomizeDialog dialog;
            int32_t width = 0;
            dialog.check = [&](CheckedCustomizeDialog& shown) {
                const os::WindowHandle handle = shown.handle_get();
                ASSERT_TRUE(await(
                    handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
                width = shown.table_get()->column_width_get(0);
            };
            (void)dialog.run(&main_window, toolbar.toolbar());
            EXPECT_EQ(width, 77);
        }
    }

    struct PickerSeen {
        std::function<void(FilePicker&)> check;
    };
    PickerSeen g_picker;

    void picker_started(FilePicker& picker)
    {
        if (g_picker.check)
            g_picker.check(picker);
        picker.command_post(COMMAND_CANCEL, 0);
    }

    TEST_P(X11WholeTextsTest, FilePickerShowsEveryColumnWhole)
    {
        char pattern[] = "/tmp/whole-textsXXXXXX";
        const fs::path folder = ::mkdtemp(pattern);
        for (const char* name : { "01 Intro.flac", "02 A Long Walk Home.flac", "cover.jpg", "notes.txt" }) {
            std::ofstream out(folder / name, std::ios::binary);
            out << std::string(size_t(std::strlen(name)) * 937, 'x');
        }
        bool checked = false;
        g_picker.check = [&](FilePicker& picker) {
            const os::WindowHandle handle = picker.handle_get();
            FilePickerTable& table = picker.table_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle) && table.row_count_get() == 4; },
                AWAIT_MS));
            expect_whole_texts(picker, table, shot_name("file-picker"));
            checked = true;
        };
        file_picker_start_hook_set(picker_started);
        String text((folder / "cover.jpg").string().c_str());
        (void)file_picker_run(&main_window, text, String("Open Songs"), false, nullptr);
        file_picker_start_hook_set(nullptr);
        g_picker.check = nullptr;
        EXPECT_TRUE(checked);
        fs::remove_all(folder);
    }

    TEST_P(X11WholeTextsTest, ADialogsTableOfSongsShowsEveryColumnWhole)
    {
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        TableControl* table = sample_songs_table_add(builder);
        builder.ok_button_add(ROW_NEW);
        builder.cancel_button_add(0);
        bool checked = false;
        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            expect_whole_texts(dialog, *table, shot_name("songs-table"));
            checked = true;
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        (void)dialog.run_modal(&main_window, String("Songs"));
        EXPECT_TRUE(checked);
    }

    // A report of found songs opens wide enough for its longest line (a file's full path), within 0.9
    // of the screen's work area; a line longer than that leaves the window at that size.
    TEST_P(X11WholeTextsTest, AReportOpensWideEnoughForItsLongestLine)
    {
        const std::u16string deep = u"/home/listener/Music/The Quiet Orchestra/Live at the Harbour Hall/07 A "
                                    u"Long Walk Home (Extended).flac";
        std::u16string endless = u"/music";
        while (endless.size() < 1200)
            endless += u"/A Long Walk Home Through the Rain";
        const Rect work = main_window.work_area_get();
        const int32_t work_width = work.right - work.left + 1;
        for (const std::u16string& path : { deep, endless }) {
            SCOPED_TRACE(path.size());
            const std::u16string text = u"2 songs added to the Song Table.\r\n\r\nAdded: " + path
                + u"\r\nAdded: /music/Intro.flac\r\n";
            const uint32_t flags = text_view_flags::WIDE_TEXT | text_view_flags::NO_WORD_WRAP
                | text_view_flags::COPY_BUTTON | text_view_flags::SAVE_AS_BUTTON
                | text_view_flags::EXIT_BUTTON | text_view_flags::LEAVE_OPEN;
            String wide;
            wide.assign_wide(text.data(), int32_t(text.size()));
            TextViewWindow* window
                = text_view_show(&main_window, String("Find All Songs"), wide, nullptr, flags);
            ASSERT_NE(window, nullptr);
            const os::WindowHandle handle = window->handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::paint_settled(*window); }, AWAIT_MS));
            (void)x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle),
                shot_name("report-" + std::to_string(path.size())).c_str());
            const os::Rect frame = os::window_rect_get(handle);
            EXPECT_LE(frame.right - frame.left, work_width * 9 / 10 + 1) << "within 0.9 of the work area";
            const std::u16string line = u"Added: " + path;
            FontSpec spec;
            window->pane().font_spec_get(spec);
            ASSERT_NE(window->font_push(spec, true), nullptr);
            const int32_t measured = window->text_width_gdi_wide_get(line.data(), int32_t(line.size()));
            window->font_pop();
            const Rect room = window->pane().text_rect_get();
            if (path == deep) {
                EXPECT_GE(room.right - room.left + 1, measured) << "the path's line is shown whole";
                // On the screen: the line's letters reach as far as the line is wide.
                const int32_t line_height = window->pane().text_box.line_height_get();
                const int32_t top = room.top + 2 * line_height; // the third line
                // (Read again until the window has painted the line, which a busy machine may delay.)
                int32_t ink = 0;
                await(
                    handle,
                    [&] {
                        const x11_dialog::ScreenImage image
                            = x11_dialog::screen_read(x11_dialog::screen_rect_of(
                                handle, Rect(room.left, top, room.right, top + line_height - 1)));
                        ink = ink_width(image, image.rect);
                        return ink >= measured - 4;
                    },
                    AWAIT_MS);
                EXPECT_GE(ink, measured - 4);
            } else {
                EXPECT_GE(frame.right - frame.left, work_width * 9 / 10 - 2) << "as wide as allowed";
            }
            delete window;
        }
    }

    INSTANTIATE_TEST_SUITE_P(Dpi, X11WholeTextsTest, ::testing::Values(96, 144),
        [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "dpi"; });

} // namespace

} // namespace x11_whole_texts_test
