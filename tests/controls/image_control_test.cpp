// Image controls: the preferred size from the picture's aspect ratio, the picture's rectangle, the
// context menu, the diagnostics, saving through the chooser (success, a folder without write access),
// and painting: alpha kept when a 32-bit picture is stretched, fill bars, a borrowed command image.

#include "framework/controls/image_control.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/shapes.h"
#include "framework/os/drawing/gdi.h"
#include "framework/persistence/framework_folders.h"
#include "framework/platform/file_dialog.h"
#include "framework/window/window_menu.h"
#include "tests/controls/controls_fixture.h"
#include "tests/controls/home_folder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace image_control_test {

namespace {

    // A picture of the size: opaque red on the left half, fully transparent on the right (32 bits), or
    // plain red (24 bits).
    DibBitmap picture(int32_t width, int32_t height, int32_t bits)
    {
        DibBitmap bitmap;
        // EXPECT is used because ASSERT ends in a bare return, which doesn't compile in a function
        // that returns a value. A failed create therefore marks the test as failed but doesn't
        // stop it.
        EXPECT_TRUE(bitmap.create(width, height, bits));
        // Red sits in the low byte and alpha in the high one. The split uses integer division: at
        // width 10, columns 0 to 4 are opaque red and 5 to 9 are all zero, alpha included. The
        // painting tests work out their sample points from this.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                bitmap.pixel_set(x, y, bits == 32 ? (x < width / 2 ? 0xFF0000FFu : 0x00000000u) : 0x0000FFu);
        return bitmap;
    }

    // A control whose only picture is a device bitmap.
    class DeviceImageControl : public ImageControl {
    public:
        // Held by value, so the pointer handed out below stays valid as long as the control does.
        DDBitmap device;
        DDBitmap* device_bitmap_get() override { return &device; }
    };

    // What one message window showed, copied into strings of its own so that it can be compared
    // after the window has gone.
    struct MessageSeen {
        std::string caption;
        std::string text;
    };
    // Global because the shown hook is a plain function with no access to the fixture. It outlives
    // a test, so SetUp clears it.
    std::vector<MessageSeen> g_messages;

    // Stands in for the user: notes the caption and text, then answers. The texts are read first,
    // while the window is there.
    void on_message(MessageWindow& window)
    {
        g_messages.push_back({ window.title_get().data(), window.message_pane().text_get().data() });
        // Posted, so the answer is handled after this hook has returned. Without it the message
        // would wait for a user.
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    // The chooser's answer: the path it prints (UTF-8), or a cancel when empty.
    std::string g_chosen;
    // One argument list per run. The number of runs also tells a test whether the chooser was
    // opened at all.
    std::vector<std::vector<std::string>> g_chooser_runs;
    // Replaces the chooser program. A path comes back with a newline behind it and exit code 0, a
    // cancel as empty output with exit code 1. The newline must not reach the saved path: the save
    // test compares the remembered path with g_chosen, which has none.
    bool fake_chooser(const std::vector<std::string>& arguments, std::string& output, int32_t& exit_code)
    {
        g_chooser_runs.push_back(arguments);
        output = g_chosen.empty() ? std::string() : g_chosen + "\n";
        exit_code = g_chosen.empty() ? 1 : 0;
        // The run itself succeeded; a cancel is told by the exit code and the empty output.
        return true;
    }

    // Gives each test a fresh home, a visible host window and scripted answers for the chooser and
    // the message windows. The hooks are global to the program, so TearDown must undo what SetUp
    // installed.
    class ImageControlTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            // Comes before the base SetUp so that the window layer starts with HOME already
            // pointing to the test's folder.
            home = std::make_unique<HomeFolder>();
            WindowLayerTest::SetUp();
            window = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(window->open_visible());
            // The globals may still hold what the previous test left, and the tests count their
            // entries.
            g_messages.clear();
            g_chooser_runs.clear();
            g_chosen.clear();
            message_window_shown_hook_set(on_message);
            // The setter hands back the runner that was in place; TearDown needs it to restore
            // that one.
            m_runner = chooser_runner_set(fake_chooser);
        }
        void TearDown() override
        {
            chooser_runner_set(m_runner);
            message_window_shown_hook_set(nullptr);
            // The window goes while the window layer is still up. The controls are locals of the
            // test bodies, so they are gone by now.
            window.reset();
            WindowLayerTest::TearDown();
            // Last, the reverse of SetUp: the environment is put back when nothing of the test
            // uses it any more.
            home.reset();
        }
        // Puts a control into the host window and shows it. The control remains the test's own
        // local, and as a template this returns it with its own type.
        template <typename T> T& attach(T& control)
        {
            control.window_set(window.get());
            control.shown_set(true);
            return control;
        }
        // Pixel sizes are asked for from the same window the controls are in, so the expectations
        // hold for whatever em size it has.
        int32_t em(double sizes) { return em_pixels_get(sizes, window.get()); }

        std::unique_ptr<HomeFolder> home;
        Journal journal;
        std::unique_ptr<HostWindow> window;

    private:
        ChooserRunner m_runner = nullptr;
    };

    TEST_F(ImageControlTest, PreferredSizeFollowsThePicturesAspectRatio)
    {
        DibImageControl control;
        attach(control);
        EXPECT_EQ(control.type_get(), CONTROL_TYPE_IMAGE);
        // Without a picture the height is the preferred height as it is.
        control.width_set(50);
        control.height_set(40);
        EXPECT_EQ(control.width_get(), 50);
        EXPECT_EQ(control.height_preferred_get(300), 40);

        *control.dib_get() = picture(200, 100, 24);
        // Margins are in em sizes. The vertical ones are 1 + 2 = 3 and the horizontal ones 0.5 +
        // 0.5 = 1, which gives the two sums below.
        control.margins = Margins { 0.5, 1, 0.5, 2 };
        const int32_t vertical = em(3);
        const int32_t horizontal = em(1);
        struct Case {
            const char* name;
            int32_t height;
            bool keep_ratio;
            double scale_y;
            int32_t width;
            // The height without the margins; the loop adds the vertical ones.
            int32_t expected;
        };
        // The picture is 200 x 100, so a width of 300 gives 300 * 100 / 200 = 150. A preferred
        // height of 120 is lower and wins; 400 is higher, so 150 stays. With keep_ratio the 20 is
        // ignored, and a scale_y of 2 halves 150 to 75. The 300 is used in full, without taking
        // the horizontal margins off first.
        const Case cases[] = {
            { "the picture is taller than the preferred height", 120, false, 1.0, 300, 120 },
            { "the picture's height for the width", 400, false, 1.0, 300, 150 },
            { "keep ratio ignores the preferred height", 20, true, 1.0, 300, 150 },
            { "keep ratio divides by scale_y", 20, true, 2.0, 300, 75 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            control.height_set(c.height);
            control.keep_ratio = c.keep_ratio;
            control.scale_y = c.scale_y;
            EXPECT_EQ(control.height_preferred_get(c.width), c.expected + vertical);
        }
        // The height sets the width by the aspect ratio; widths count the margins.
        control.keep_ratio = false;
        // A height of 60 gives 60 * 200 / 100 = 120. The last case left scale_y at 2.0, and the
        // width doesn't depend on it.
        control.height_set(60);
        EXPECT_EQ(control.width_get(), 120);
        EXPECT_EQ(control.width_preferred_get(), 120 + horizontal);
        EXPECT_EQ(control.width_maximum_get(), 120 + horizontal);
        control.unlimited_width = true;
        EXPECT_EQ(control.width_maximum_get(), INT32_MAX);
        // A vertical control asks for one pixel.
        control.state_set(control_state::VERTICAL, true);
        // Neither the height of 60 nor the margins count here.
        EXPECT_EQ(control.height_preferred_get(300), 1);
    }

    TEST_F(ImageControlTest, FixedSizeAndThePicturesRectangle)
    {
        DibImageControl control;
        attach(control);
        // With -1 both sides become 3.5 em, even though there is no picture yet. The call also
        // turns on stretching and transparency, as checked below.
        control.fixed_size_set(-1);
        EXPECT_EQ(control.height_get(), em(3.5));
        EXPECT_EQ(control.width_get(), em(3.5));
        EXPECT_TRUE(control.options & IMAGE_STRETCH);
        EXPECT_TRUE(control.state_has(control_state::TRANSPARENT));

        *control.dib_get() = picture(40, 20, 24);
        control.rect_set(Rect(10, 10, 109, 29)); // 100 x 20: the picture is 40 wide at that height
        struct Case {
            int32_t align;
            Rect expected;
        };
        // Rect edges are inclusive. 60 of the 100 pixels are spare: 96 puts them all on the right
        // (10 to 49), 97 puts 30 on each side (40 to 79), 98 puts them all on the left (70 to
        // 109).
        for (const Case& c : { Case { 96, Rect(10, 10, 49, 29) }, Case { 97, Rect(40, 10, 79, 29) },
                 Case { 98, Rect(70, 10, 109, 29) } }) {
            control.align = c.align;
            EXPECT_EQ(control.image_rect_get(), c.expected) << c.align;
        }
        // A fixed rectangle turns the fitting off: the picture gets the control's whole rectangle,
        // whatever its ratio.
        control.fixed_rect = true;
        EXPECT_EQ(control.image_rect_get(), Rect(10, 10, 109, 29));
        // Hits only on the picture when asked.
        control.fixed_rect = false;
        control.align = 96;
        // The picture covers x from 10 to 49. The point at x = 80 is inside the control but beside
        // the picture, so it must miss.
        control.hit_image_only = true;
        EXPECT_TRUE(control.hit_test(20, 15));
        EXPECT_FALSE(control.hit_test(80, 15));
    }

    TEST_F(ImageControlTest, ContextMenuOffersSavingOnlyWithAPicture)
    {
        // Fills a new menu on each call, so that nothing from an earlier call can hide a missing
        // option.
        auto options_of = [](ImageControl& control) {
            Menu menu;
            control.context_menu_options(menu, Point {}, 0);
            std::vector<int32_t> ids;
            for (int32_t i = 0; i < menu.count(); ++i)
                ids.push_back(menu.option_get(i)->command_id);
            return ids;
        };
        DibImageControl control;
        attach(control);
        EXPECT_TRUE(options_of(control).empty());
        *control.dib_get() = picture(4, 4, 24);
        const std::vector<int32_t> with = options_of(control);
        ASSERT_EQ(with.size(), 2u);
        EXPECT_EQ(with[0], COMMAND_IMAGE_SAVE_AS);
        // The picture is still there, so the flag alone empties the menu, the second option
        // included.
        control.no_save = true;
        EXPECT_TRUE(options_of(control).empty());
    }

    TEST_F(ImageControlTest, DiagnosticsReportOnlyADib)
    {
        DibImageControl control;
        attach(control);
        *control.dib_get() = picture(7, 3, 24);
        control.dib_get()->transparent_color_set(Color(1, 2, 3));
        String report;
        control.diagnostics_write(report);
        // The hex form is taken from Color itself, so this test pins the report's layout and not
        // how a colour is written. A 24-bit picture has no palette, hence the null at the end.
        EXPECT_EQ(std::string(report.data()),
            "Image size: 7x3\r\nBits per pixel: 24\r\ntransparent_index: -1\r\n"
            "transparent_color: 1,2,3 / "
                + std::string(Color(1, 2, 3).hex_get().data()) + "\r\npalette_transparent_get: null\r\n");

        // This control does have a bitmap, but a device one, and the report stays empty.
        DeviceImageControl device;
        attach(device);
        String none;
        device.diagnostics_write(none);
        EXPECT_TRUE(none.is_empty());
    }

    TEST_F(ImageControlTest, SaveImageAsWritesTheFileAndRemembersThePath)
    {
        DibImageControl control;
        attach(control);
        *control.dib_get() = picture(8, 6, 24);
        g_chosen = home->at("shot.png");
        EXPECT_TRUE(control.command_handle(COMMAND_IMAGE_SAVE_AS));
        ASSERT_EQ(g_chooser_runs.size(), 1u);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0].caption, "Save Image As");
        EXPECT_EQ(g_messages[0].text, "The image was exported successfully.");
        DibBitmap back;
        // Reading the file back shows that a real picture of the right size was written; the
        // message alone wouldn't prove it.
        ASSERT_TRUE(image_load_file(String(g_chosen.c_str()), back));
        EXPECT_EQ(back.width(), 8);
        EXPECT_EQ(back.height(), 6);
        String remembered;
        // The path is read from globals.ini, which lies in the test's home folder, so no user's
        // setting is touched.
        ASSERT_TRUE(global_ini_read_path("SaveAsFilepath", "Bitmap", remembered));
        EXPECT_EQ(std::string(remembered.data()), g_chosen);
        // The next chooser starts there.
        g_chosen.clear();
        // An empty g_chosen makes the fake chooser cancel, and a cancelled save counts as not
        // saved.
        EXPECT_FALSE(control.image_save_as());
        ASSERT_EQ(g_chooser_runs.size(), 2u);
        // Looks through all the arguments, so their order on the command line may change freely.
        bool starts_there = false;
        for (const std::string& argument : g_chooser_runs[1])
            starts_there |= argument == "--filename=" + home->at("shot.png");
        EXPECT_TRUE(starts_there);
        EXPECT_EQ(g_messages.size(), 1u); // a cancel says nothing
    }

    TEST_F(ImageControlTest, SavingWhereNothingMayBeWrittenReportsTheFullPath)
    {
        DibImageControl control;
        attach(control);
        *control.dib_get() = picture(8, 6, 24);
        // A folder without write access (the superuser writes there anyway) and a "folder" that is a file.
        std::filesystem::create_directories(home->at("locked"));
        ASSERT_EQ(::chmod(home->at("locked").c_str(), 0555), 0);
        home->folder.write("plain.txt", "x");
        // A path below a plain file can't be opened by anyone, the superuser included, so at least
        // this target is tried under every account.
        std::vector<std::string> targets { home->at("plain.txt/shot.bmp") };
        if (geteuid() != 0)
            targets.push_back(home->at("locked/shot.bmp"));
        for (const std::string& target : targets) {
            SCOPED_TRACE(target);
            // Each target must bring exactly one message of its own.
            g_messages.clear();
            g_chosen = target;
            EXPECT_FALSE(control.image_save_as());
            ASSERT_EQ(g_messages.size(), 1u);
            EXPECT_EQ(g_messages[0].caption, "Save Image As");
            EXPECT_EQ(g_messages[0].text, "Failed to save image file.\r\n\r\nFile:  " + target);
        }
        ::chmod(home->at("locked").c_str(), 0755);
    }

    TEST_F(ImageControlTest, NoPictureNoSaving)
    {
        DibImageControl control;
        attach(control);
        EXPECT_FALSE(control.image_save_as());
        // The save gives up before the chooser opens, so the user isn't asked for a path in vain.
        EXPECT_TRUE(g_chooser_runs.empty());
    }

    // A memory canvas filled with magenta before the control paints. A pixel that still reads
    // 0xFF00FF was left alone, which is how the tests see transparency and clipping.
    class PaintedCanvas {
    public:
        explicit PaintedCanvas(Size size)
        {
            EXPECT_TRUE(canvas.create_for(screen_canvas_get(), size));
            // Edges are inclusive, so the last column is width - 1 and the last row height - 1.
            rect_fill(canvas, Rect(0, 0, size.width - 1, size.height - 1), Color(0xFF00FF));
        }
        uint32_t at(int32_t x, int32_t y) const { return os::pixel_get(canvas.hdc_get(), x, y); }
        MemoryCanvas canvas;
    };

    TEST_F(ImageControlTest, StretchedThirtyTwoBitPictureKeepsItsTransparency)
    {
        DibImageControl control;
        attach(control);
        *control.dib_get() = picture(10, 10, 32);
        control.transparent_set(true);
        control.options |= IMAGE_STRETCH;
        control.fixed_rect = true;
        // 10 x 10 becomes 40 x 40, four pixels for one. The opaque columns 0 to 4 cover x from 0
        // to 19 and the transparent ones 20 to 39; the samples keep away from the border at 20.
        control.rect_set(Rect(0, 0, 39, 39));
        PaintedCanvas painted(Size { 40, 40 });
        control.paint(painted.canvas);
        EXPECT_EQ(painted.at(5, 20), 0x0000FFu); // the opaque half, red, stretched
        EXPECT_EQ(painted.at(15, 20), 0x0000FFu);
        EXPECT_EQ(painted.at(25, 20), 0xFF00FFu); // the transparent half shows what was there
        EXPECT_EQ(painted.at(35, 5), 0xFF00FFu);
    }

    TEST_F(ImageControlTest, FillColorBarsBesideAFittedPicture)
    {
        DibImageControl control;
        attach(control);
        *control.dib_get() = picture(10, 20, 24);
        control.transparent_set(true);
        control.fixed_rect = true;
        control.fill_color = 0x00FF00;
        control.rect_set(Rect(0, 0, 39, 19)); // 40 x 20: the picture fits 10 wide in the middle
        PaintedCanvas painted(Size { 40, 20 });
        control.paint(painted.canvas);
        // The picture keeps its 10 pixels of width, which leaves 15 on each side: bars at 0 to 14
        // and 25 to 39, the picture at 15 to 24. The bars are painted although the control is
        // transparent.
        EXPECT_EQ(painted.at(2, 10), 0x00FF00u);
        EXPECT_EQ(painted.at(20, 10), 0x0000FFu);
        EXPECT_EQ(painted.at(37, 10), 0x00FF00u);
    }

    TEST_F(ImageControlTest, CommandImageControlBorrowsOrOwns)
    {
        CommandImage image;
        image.bitmap_set(picture(16, 16, 24));
        // The control keeps the pointer it is given, so the picture is declared first and outlives
        // it.
        CommandImageControl control(&image);
        attach(control);
        EXPECT_EQ(control.command_image_get(), &image);
        EXPECT_EQ(control.image_size_get().width, 16);
        control.fixed_size_set(24);
        control.rect_set(Rect(0, 0, 23, 23));
        PaintedCanvas painted(Size { 30, 30 });
        control.paint(painted.canvas);
        EXPECT_EQ(painted.at(12, 12), 0x0000FFu);
        // Outside the control's rectangle, which ends at 23, the canvas must be untouched.
        EXPECT_EQ(painted.at(27, 27), 0xFF00FFu);

        // Without a picture one is made empty and owned on request.
        CommandImageControl bare;
        // The order matters: image_get makes nothing, while the bitmap_get below makes the
        // picture. After that image_get has one, but image_has remains false because it is empty.
        EXPECT_EQ(bare.image_get(), nullptr);
        ASSERT_NE(bare.bitmap_get(), nullptr);
        EXPECT_NE(bare.image_get(), nullptr);
        EXPECT_FALSE(bare.image_has());

        EmbeddedImageControl embedded;
        embedded.image().bitmap_set(picture(5, 5, 24));
        EXPECT_EQ(embedded.bitmap_get(), &embedded.image().bitmap);
        EXPECT_EQ(embedded.image_size_get().height, 5);
    }

    TEST_F(ImageControlTest, TheWindowsRenderingShowsItsControls)
    {
        DibImageControl control;
        attach(control);
        *control.dib_get() = picture(10, 10, 24);
        control.options |= IMAGE_STRETCH;
        control.fixed_rect = true;
        control.rect_set(Rect(20, 30, 59, 69));
        DibBitmap rendered;
        // Client area at scale 1.0, so a point in the rendering has the same coordinates as in the
        // window: (40, 50) is the middle of the picture and (10, 10) lies outside it.
        ASSERT_TRUE(window->capture_render(rendered, CAPTURE_CLIENT_ONLY, 1.0));
        EXPECT_EQ(rendered.pixel_color_get(40, 50).value(), 0x0000FFu);
        EXPECT_NE(rendered.pixel_color_get(10, 10).value(), 0x0000FFu);
        // Takes the control out of the window, which lives on until TearDown while this local goes
        // at the end of the test.
        control.window_set(nullptr);
    }

    TEST_F(ImageControlTest, DialogBuilderMakesEachVariant)
    {
        CommandImage image;
        image.bitmap_set(picture(30, 10, 24));
        DialogBuilder builder;
        CommandImageControl* shown = builder.image_add(ROW_NEW, &image, 2, true);
        EXPECT_EQ(shown->image_get(), &image);
        EXPECT_TRUE(shown->state_has(control_state::TRANSPARENT));
        // No dialog window exists yet, so the em size is taken without one.
        EXPECT_EQ(shown->height_get(), em_pixels_get(2, nullptr));
        // The picture is 30 x 10, so the width is three times the height. The rounded pixel height
        // is multiplied, since converting 6 em could round differently.
        EXPECT_EQ(shown->width_get(), em_pixels_get(2, nullptr) * 3);
        CommandImageControl* unsized = builder.image_add(0, &image, 0, false);
        EXPECT_FALSE(unsized->state_has(control_state::TRANSPARENT));
        EXPECT_EQ(unsized->height_get(), 0);
        DibImageControl* owned = builder.image_owned_add(ROW_NEW);
        // A control with a picture of its own starts with a DIB to fill and no command image
        // bitmap.
        EXPECT_EQ(owned->bitmap_get(), nullptr);
        EXPECT_NE(owned->dib_get(), nullptr);
        EmbeddedImageControl* embedded = builder.embedded_image_add(0);
        EXPECT_EQ(embedded->command_image_get(), &embedded->image());
        // One control for each of the four calls above, and as many arranged.
        EXPECT_EQ(builder.control_count(), 4);
        EXPECT_EQ(builder.arrange_count(), 4);
    }

} // namespace

} // namespace image_control_test
