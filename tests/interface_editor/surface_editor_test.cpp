// The Surface Editor's form on the headless window system: a surface loaded into the controls reads
// back the same, the size fields' texts, the enabling of the fields and the relabelled colour fields.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/core/memory_stream.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/interface_editor/interface_editor_install.h"
#include "framework/interface_editor/interface_preview_link.h"
#include "framework/interface_editor/surface_editor.h"
#include "framework/interface_editor/texture_control.h"
#include "framework/os/window/window_system.h"
#include "framework/window/framework_gui.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/window_layer.h"
#include "tests/interface_editor/editor_test_home.h"
#include "tests/interface_editor/interface_editor_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace surface_editor_test {

namespace {

    // The explicit length is used instead of a terminator, and the std::string result lets the
    // checks compare with plain literals and print readable failures.
    std::string text(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    // Each test gets its own editor, built on the window system that EditorGuiHome sets up, so no
    // control state passes from one test to the next.
    class SurfaceEditorTest : public EditorGuiHome {
    protected:
        void SetUp() override
        {
            EditorGuiHome::SetUp();
            editor = std::make_unique<SurfaceEditor>();
        }
        void TearDown() override
        {
            // The editor has to go before the base class takes the GUI down. Left to the member's
            // own destructor, it would outlive TearDown and release its controls too late.
            editor.reset();
            EditorGuiHome::TearDown();
        }
        // Finds an edit box of the form by its control name. The cast gives null when the control
        // is of another class, so the name must be that of a real edit box before the result is
        // used.
        EditboxControl* field(const char* name)
        {
            return dynamic_cast<EditboxControl*>(editor->control_find(String(name)));
        }
        std::unique_ptr<SurfaceEditor> editor;
    };

    TEST_F(SurfaceEditorTest, SurfacePageRoundTrip)
    {
        // The surface mixes the size notations on purpose: the width is a percentage and the
        // height a factor. A tile image is chosen because it is the type that leaves both the
        // sizes and the offsets usable.
        Surface surface;
        surface.solid_set(Color(10, 20, 30));
        surface.ctype = 6;
        surface.color2 = Color(1, 1, 1);
        surface.color3 = Color(2, 2, 2);
        surface.color4 = Color(3, 3, 3);
        surface.itype = Surface::IMAGE_TILE;
        // Percentages are kept as negative sizes, so -40 appears in the field as "40%". Positive
        // values are plain sizes.
        surface.width = -40;
        // With this flag set the size comes from heightf, and the form marks it with a trailing
        // star: 0.5 is shown as "0.5*".
        surface.height_is_fraction = true;
        surface.heightf = 0.5f;
        surface.offsetx = 4;
        surface.bright = 0.5;
        editor->fields_load(surface);
        ASSERT_NE(field("Width"), nullptr);
        EXPECT_EQ(text(field("Width")->text_get()), "40%");
        EXPECT_EQ(text(field("Height")->text_get()), "0.5*");
        EXPECT_EQ(text(field("Brightness")->text_get()), "0.5");
        // The comparison goes through the text form of both surfaces, so one check covers whatever
        // text_get writes out. A property that the text leaves out would not be noticed here.
        Surface back;
        editor->surface_get(back);
        String a, b;
        surface.text_get(a);
        back.text_get(b);
        EXPECT_EQ(text(b), text(a));

        // Texts typed into the size fields.
        struct Row {
            const char* typed;
            int32_t width;
            bool factor;
        };
        // "150%" is clamped to 100 and stored as -100. "0.5*" leaves the width unset and raises
        // the fraction flag instead. "0" counts as no size, while "64" is stored unchanged. The
        // rows rely on the surface loaded above, whose width of -40 left the width ticked.
        for (const Row& row : { Row { "150%", -100, false }, Row { "0.5*", SURFACE_SIZE_UNSET, true },
                 Row { "0", SURFACE_SIZE_UNSET, false }, Row { "64", 64, false } }) {
            SCOPED_TRACE(row.typed);
            (void)field("Width")->text_set(row.typed);
            // A new surface for each row makes sure that the width and the flag checked come from
            // this row's text and not from the one before.
            Surface typed;
            editor->surface_get(typed);
            EXPECT_EQ(typed.width, row.width);
            EXPECT_EQ(typed.width_is_fraction, row.factor);
        }
    }

    TEST_F(SurfaceEditorTest, FieldsEnableAndRelabelByType)
    {
        Surface solid;
        // A solid surface uses colour 1 alone and has no image, so it is the state with the fewest
        // usable fields and a good start for seeing them become enabled.
        solid.solid_set(Color(200, 100, 0));
        editor->fields_load(solid);
        Control* color2 = editor->control_find(String("Color2"));
        ASSERT_NE(color2, nullptr);
        EXPECT_FALSE(color2->enabled_get());
        EXPECT_FALSE(field("Width")->enabled_get());
        EXPECT_FALSE(field("OffsetX")->enabled_get()) << "offsets only for tiles";
        EXPECT_FALSE(field("Brightness")->enabled_get()) << "no image";

        // Reading the fields, changing a few and putting them back keeps everything else as
        // loaded. Starting from an empty SurfaceFields would reset the colours as well.
        SurfaceFields fields = editor->fields_get();
        // Type 10 uses two colours, which is why Color2 becomes enabled below while Color3 stays
        // disabled.
        fields.color_type = 10;
        fields.image_type = Surface::IMAGE_CENTRE;
        // An image type that allows sizes is not enough for a size field to be enabled; its own
        // box must be ticked too. Only the width is ticked, so the height stays disabled under the
        // same image type.
        fields.width_checked = true;
        fields.width_text = String("12");
        editor->fields_put(fields);
        EXPECT_TRUE(color2->enabled_get());
        EXPECT_FALSE(editor->control_find(String("Color3"))->enabled_get());
        EXPECT_TRUE(field("Width")->enabled_get());
        EXPECT_FALSE(field("Height")->enabled_get()) << "not checked";
        // Reading the form again shows that the values reached the controls, since this result
        // comes from the editor and not from the local copy that was changed.
        const SurfaceFields read = editor->fields_get();
        EXPECT_EQ(read.color_type, 10);
        EXPECT_EQ(read.image_type, Surface::IMAGE_CENTRE);
        EXPECT_EQ(text(read.width_text), "12");
    }

    TEST_F(SurfaceEditorTest, EffectThroughTheForm)
    {
        Surface solid;
        solid.solid_set(Color(0, 0, 0));
        editor->fields_load(solid);
        SurfaceFields fields = editor->fields_get();
        // The three values are percentages for the split effect: the first lightens colour 1 by
        // 0.2, the others darken colours 3 and 4 by 0.1 and 0.3. Colour 2 takes the base colour
        // itself.
        const int32_t values[3] = { 20, 10, 30 };
        lighting_effect_apply(LightingEffect::Split, Color(100, 100, 100), values, fields);
        editor->fields_put(fields);
        Surface out;
        editor->surface_get(out);
        EXPECT_EQ(out.ctype, 9);
        EXPECT_EQ(out.color2.value(), Color(100, 100, 100).value());
        EXPECT_EQ(out.color1.value(), Color(100, 100, 100).shade_get(0.2).value());
        // Split selects colour type 9, which uses all four colours, so putting the fields back
        // must also enable the last colour field that the solid surface had left disabled.
        EXPECT_TRUE(editor->control_find(String("Color4"))->enabled_get());
    }

    TEST_F(SurfaceEditorTest, CopySwapAndAverageCommands)
    {
        Surface surface;
        // The four reds 10, 20, 30 and 40 are all different, so after each command the value alone
        // tells which colour it came from.
        surface.solid_set(Color(10, 0, 0));
        surface.ctype = 3;
        surface.color2 = Color(20, 0, 0);
        surface.color3 = Color(30, 0, 0);
        surface.color4 = Color(40, 0, 0);
        editor->fields_load(surface);
        EXPECT_TRUE(editor->command(11243, 0)); // colour 1 := colour 3
        // The colors array counts from 0 while the commands count from 1, so colour 1 is
        // colors[0]. The reds are now 30, 20, 30, 40.
        EXPECT_EQ(editor->fields_get().colors[0].value(), Color(30, 0, 0).value());
        EXPECT_TRUE(editor->command(11357, 0)); // swap 2 and 4
        // The swap works on the result of the copy and turns the reds into 30, 40, 30, 20. Both
        // ends are checked, because a plain copy would get only one of them right.
        EXPECT_EQ(editor->fields_get().colors[1].value(), Color(40, 0, 0).value());
        EXPECT_EQ(editor->fields_get().colors[3].value(), Color(20, 0, 0).value());
        // Without an image the average does nothing.
        EXPECT_TRUE(editor->command(11236, 0));
        // The command still returns true, so it counts as handled even though colour 2 keeps the
        // 40 it got from the swap.
        EXPECT_EQ(editor->fields_get().colors[1].value(), Color(40, 0, 0).value());
    }

    // Checks the command table directly, without an editor. Colours are numbered from 1 in it,
    // which leaves 0 free as the source of an average, where no other colour is read.
    TEST(SurfaceColorCommands, CopyAndSwapRows)
    {
        const SurfaceColorCommand* average3 = surface_color_command_find(11237);
        ASSERT_NE(average3, nullptr);
        EXPECT_EQ(average3->target, 3);
        EXPECT_EQ(average3->source, 0);
        const SurfaceColorCommand* copy = surface_color_command_find(11262);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->target, 3);
        EXPECT_EQ(copy->source, 2);
        const SurfaceColorCommand* swap = surface_color_command_find(11357);
        ASSERT_NE(swap, nullptr);
        // A swap has a target and a source just as a copy has, so this flag is what tells the two
        // apart.
        EXPECT_TRUE(swap->swap);
        EXPECT_EQ(swap->target, 2);
        EXPECT_EQ(swap->source, 4);
        // An id that is no colour command gives null, so the result has to be tested before it is
        // used.
        EXPECT_EQ(surface_color_command_find(11472), nullptr);
    }

} // namespace

namespace {

    // The replacement browsers below capture nothing, so they report the texture they were opened
    // at through this variable.
    int32_t g_browsed_from = 0;

    // The stock texture field: filled from the texture module when first needed, each entry's id its
    // texture number; the space bar and "Browse" open the texture browser at the current texture and take
    // its choice.
    TEST_F(SurfaceEditorTest, TextureFieldFillsWhenNeededAndBrowsesWithSpaceOrItsMenu)
    {
        TestFolder shared;
        // The textures are numbered from 1 in name order, so Algae is 1 and Brick is 2 in all the
        // checks that follow.
        interface_editor_test::shared_folder_prepare(
            shared, { { "Algae", 0x00AA00 }, { "Brick", 0xAA3300 } });
        Surface plain;
        plain.solid_set(Color(1, 2, 3));
        editor->fields_load(plain);
        auto* texture = dynamic_cast<TextureControl*>(editor->control_find(String("Texture")));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->type_get(), CONTROL_TYPE_TEXTURE);
        EXPECT_EQ(texture->list_get().count_get(), 0) << "nothing read before it is needed";
        // -1 means that no texture is chosen, which differs from every texture number, as these
        // start at 1.
        EXPECT_EQ(texture->texture_get(), -1);
        // Selecting by number needs the list, so this call is what fills it. The count of 0 above
        // and 2 below show the change.
        ASSERT_TRUE(texture->texture_select(2));
        ASSERT_EQ(texture->list_get().count_get(), 2);
        EXPECT_EQ(text(texture->list_get().entry_get(0)->text), "Algae");
        EXPECT_EQ(texture->texture_get(), 2);
        // A refused number leaves the choice alone: the browser opened next still starts at
        // texture 2.
        EXPECT_FALSE(texture->texture_select(7)) << "no such texture";

        // The runner takes the place of the modal browser, which would otherwise wait for a user.
        // Returning 1 acts as choosing Algae.
        texture_browser_runner_set([](Window*, int32_t current) {
            g_browsed_from = current;
            return int32_t(1);
        });
        EXPECT_TRUE(texture->key_down(KEY_SPACE, 0));
        EXPECT_EQ(g_browsed_from, 2);
        EXPECT_EQ(texture->texture_get(), 1);

        Menu menu;
        EXPECT_TRUE(texture->context_menu_options(menu, Point {}, 0));
        MenuOption* browse = menu.option_find(COMMAND_TEXTURE_BROWSE, nullptr, nullptr);
        ASSERT_NE(browse, nullptr);
        EXPECT_EQ(text(browse->text_get()), "Browse\tSpacebar");
        // The second runner answers -1, the result of a cancelled browser. It starts at 1, the
        // choice made through the space bar.
        texture_browser_runner_set([](Window*, int32_t current) {
            g_browsed_from = current;
            return int32_t(-1);
        });
        EXPECT_TRUE(texture->command_handle(COMMAND_TEXTURE_BROWSE));
        EXPECT_EQ(g_browsed_from, 1);
        EXPECT_EQ(texture->texture_get(), 1) << "a cancelled browser changes nothing";
        // The runner, the shared folder and the loaded textures outlast this test. They are reset
        // here, and the list is loaded again, while the temporary folder still exists, so that
        // later tests do not see its textures.
        texture_browser_runner_set(nullptr);
        shared_data_directory_set(String());
        stock_textures_load();
    }

} // namespace

namespace {

    // The description language's texture element makes the stock texture chooser once the editor's
    // layer is installed; a program without that layer refuses it by name.
    TEST_F(SurfaceEditorTest, TheTextureElementMakesATextureChooserOnceTheEditorIsInstalled)
    {
        TestFolder shared;
        interface_editor_test::shared_folder_prepare(
            shared, { { "Algae", 0x00AA00 }, { "Brick", 0xAA3300 } });
        // Feeds the description text to the builder through a stream. The length leaves out the
        // terminating zero, and the seek is needed because writing leaves the position at the end,
        // where the parser would find nothing to read.
        auto parse = [](DialogBuilder& builder, const char* text, String& error) {
            MemoryStream stream;
            stream.write(text, int32_t(std::strlen(text)));
            stream.seek(0);
            return builder.description_parse(nullptr, stream, nullptr, &error);
        };
        // The maker is static and shared by all builders, so an earlier install in the same
        // process could still be in force. Clearing it first makes the refusal below independent
        // of the order of the tests.
        DialogBuilder::texture_control_maker_set(nullptr);
        {
            DialogBuilder builder;
            String error;
            EXPECT_FALSE(parse(builder, "divider; texture", error));
            // rfind with position 0 can match only at the start, so this tests a prefix and lets
            // the message go on with further details.
            EXPECT_EQ(text(error).rfind("Element not available: texture", 0), 0u) << text(error);
        }
        interface_editor_install();
        // A new builder is used after the install, so nothing left from the refused description
        // can affect the count of controls.
        DialogBuilder builder;
        String error;
        ASSERT_TRUE(parse(builder, "divider; texture", error)) << text(error);
        ASSERT_EQ(builder.control_count(), 2);
        // The divider is control 0 and the texture chooser control 1, in the order of the
        // description.
        auto* chooser = dynamic_cast<TextureControl*>(builder.control_at(1));
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->type_get(), CONTROL_TYPE_TEXTURE);
        EXPECT_TRUE(chooser->texture_select(2));
        EXPECT_EQ(chooser->texture_get(), 2);
        // Takes the maker out again, along with the other shared state, so that tests running
        // later start without the editor's layer.
        DialogBuilder::texture_control_maker_set(nullptr);
        texture_browser_runner_set(nullptr);
        shared_data_directory_set(String());
        stock_textures_load();
    }

} // namespace

} // namespace surface_editor_test
