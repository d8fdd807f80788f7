// The image preview: the frames of a multi-frame GIF (the field, stepping round both ends, a typed
// number), a single image hiding the frame items, the scale's limits, the size and average colour texts.

#include "framework/controls/editbox/combobox.h"
#include "framework/dialogs/pickers/image_preview.h"
#include "tests/controls/controls_fixture.h"
#include "tests/dialogs/image_fixtures.h"

#include <gtest/gtest.h>

namespace image_preview_test {

namespace {

    namespace cmd = image_preview_command;
    using image_fixtures::file_write;

    // A null field gives "(none)", so a toolbar without the field shows up as a readable mismatch
    // and not as a crash.
    std::string field_text(ComboboxControl* field)
    {
        return field ? field->text_get().data() : "(none)";
    }

    class ImagePreviewTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            preview = std::make_unique<ImagePreviewWindow>();
            // The toolbar is built by hand before an image is loaded, because the tests read the
            // frame and scale fields and the items' flags from it.
            preview->toolbar_build();
        }
        void TearDown() override
        {
            // The window goes first, so that it does not outlive what the base fixture set up.
            preview.reset();
            FrameworkTest::TearDown();
        }
        // True when all three items are hidden. A false result therefore says no more than that at
        // least one of them is visible.
        bool frame_items_hidden()
        {
            Toolbar& bar = preview->toolbar();
            bool all = true;
            for (int32_t id : { cmd::PREVIOUS_FRAME, cmd::FRAME_FIELD, cmd::NEXT_FRAME })
                all = all && (bar.item_flags_get(bar.item_find(id)) & ToolItem::HIDDEN);
            return all;
        }
        TestFolder folder;
        std::unique_ptr<ImagePreviewWindow> preview;
    };

    TEST_F(ImagePreviewTest, AThreeFrameGifStepsRoundBothEnds)
    {
        ASSERT_TRUE(preview->image_load(file_write(folder, "three.gif", image_fixtures::three_frame_gif())));
        EXPECT_EQ(preview->frame_count_get(), 3);
        EXPECT_EQ(field_text(preview->frame_field_get()), "1/3");
        EXPECT_FALSE(frame_items_hidden());
        EXPECT_EQ(preview->image_get().pixel_color_get(0, 0), Color(image_fixtures::FRAME_COLORS[0]));

        preview->command(cmd::PREVIOUS_FRAME, 0);
        EXPECT_EQ(field_text(preview->frame_field_get()), "3/3") << "Previous from the first frame";
        EXPECT_EQ(preview->image_get().pixel_color_get(0, 0), Color(image_fixtures::FRAME_COLORS[2]));
        // The steps from frame 3 go to 1, 2 and 3 again, so the forward wrap is crossed once on
        // the way.
        for (int i = 0; i < 3; ++i)
            preview->command(cmd::NEXT_FRAME, 0);
        EXPECT_EQ(field_text(preview->frame_field_get()), "3/3") << "three steps go round once";

        // Setting the text does not choose a frame by itself. The field's command reads it, moves
        // to that frame and rewrites the text with the count, so "2" becomes "2/3".
        preview->frame_field_get()->text_set("2");
        preview->command(cmd::FRAME_FIELD, 0);
        EXPECT_EQ(field_text(preview->frame_field_get()), "2/3");
        preview->frame_field_get()->text_set("9");
        preview->command(cmd::FRAME_FIELD, 0);
        EXPECT_EQ(field_text(preview->frame_field_get()), "3/3") << "a typed number is clamped";
    }

    TEST_F(ImagePreviewTest, ASinglePngHidesTheFrameItems)
    {
        ASSERT_TRUE(preview->image_load(file_write(folder, "one.png", image_fixtures::png_bytes())));
        EXPECT_EQ(preview->frame_count_get(), 1);
        EXPECT_TRUE(frame_items_hidden());
        // Both texts come from the decoded picture: 6 by 4 pixels, and an average colour written
        // as six hexadecimal digits.
        EXPECT_EQ(preview->size_text_get(), String("Size: 6 x 4"));
        EXPECT_EQ(preview->average_text_get(), String("Average color: 00C800"));
    }

    TEST_F(ImagePreviewTest, AFileThatCannotBeReadIsRefusedAndKeepsTheImage)
    {
        ASSERT_TRUE(preview->image_load(file_write(folder, "one.png", image_fixtures::png_bytes())));
        EXPECT_FALSE(preview->image_load(file_write(folder, "bad.png", "not an image")));
        // The width is still that of the first picture, so a failed load must not clear or replace
        // the image before decoding has succeeded.
        EXPECT_EQ(preview->image_get().width(), 6);
    }

    TEST_F(ImagePreviewTest, TheScaleKeepsWithinItsLimits)
    {
        preview->command(cmd::ZOOM_OUT, 0);
        EXPECT_DOUBLE_EQ(preview->scale_get(), 0.1) << "1.0 - 1.0 is clamped, not 0";
        EXPECT_EQ(field_text(preview->scale_field_get()), "0.1");
        // The typed 50 is cut to the upper limit, and the field is rewritten to match: it shows
        // "20" without a decimal part, although the scale is a double.
        preview->scale_field_get()->text_set("50");
        preview->command(cmd::SCALE_FIELD, 0);
        EXPECT_DOUBLE_EQ(preview->scale_get(), 20.0);
        EXPECT_EQ(field_text(preview->scale_field_get()), "20");
        // Already at the limit, another step in leaves the scale at 20.
        preview->command(cmd::ZOOM_IN, 0);
        EXPECT_DOUBLE_EQ(preview->scale_get(), 20.0);
    }

} // namespace

} // namespace image_preview_test
