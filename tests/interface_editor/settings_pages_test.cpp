// The settings pages of the interface editor: every registered layout builds and binds its setting, the
// page list, the conversions between stored values and what the controls show, and a change of a bound
// control written to the setting.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/scrollbar.h"
#include "framework/dialogs/pickers/font_field.h"
#include "framework/interface_editor/settings_pages.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/ini_profile.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/window_layer.h"
#include "tests/interface_editor/headless_settings_fixture.h"
#include "tests/window/window_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace settings_pages_test {

namespace {

    // These numbers index the settings table, the same ones setting_get, setting_write and
    // setting_control_get take. They have to match the table's order: a row moved there would make
    // a test quietly work on another setting.
    enum : int32_t {
        CONTROL_FONT_FACE = 0,
        CONTROL_FONT_BOLD = 2,
        CAPTION_FONT_SIZE = 9,
        CAPTION_HEIGHT = 12,
        BORDERLESS_CHECKBOXES = 31,
        DNS_TIMEOUT = 48,
        CAPTION_JUSTIFY = 51,
        EDITBOX_TEXT_DRAGABLE = 63,
        SMTP_POP3_SERVER = 42,
        TAB_DISTANCE_VARIABLE = 94,
        FOCUS_BRIGHTNESS = 121
    };

    // One announcement as the spy received it. For a change of a setting the argument is that
    // setting's number, which is how a test tells which one was announced.
    struct Broadcast {
        uint32_t code;
        int64_t argument;
    };

    // A page whose two callbacks can be watched: requests for new samples are recorded, and a test
    // can run its own code from inside run_modal.
    class SamplesPage : public SettingsPage {
    public:
        void samples_rebuild(int32_t number) override { rebuilt.push_back(number); }
        void before_modal() override
        {
            // An empty std::function throws when called, and the fixture's own page never sets
            // one.
            if (on_start)
                on_start();
        }
        // Setting numbers in the order the page asked for their samples. Empty means that no
        // change asked for any.
        std::vector<int32_t> rebuilt;
        std::function<void()> on_start;
    };

    class SettingsPages : public HeadlessSettingsTest {
    protected:
        void SetUp() override
        {
            HeadlessSettingsTest::SetUp();
            // The spy gets the address of the member vector, so each test starts with its own
            // empty record of broadcasts.
            settings_broadcast_sender_set(&spy, &sent);
            page = std::make_unique<SamplesPage>();
        }
        void TearDown() override
        {
            // The page and its controls go first, while the surroundings that the base class set
            // up are still there.
            page.reset();
            HeadlessSettingsTest::TearDown();
        }
        static void spy(uint32_t code, int64_t argument, void* data)
        {
            // The cast relies on SetUp having passed the address of a vector of Broadcast as the
            // data pointer.
            static_cast<std::vector<Broadcast>*>(data)->push_back({ code, argument });
        }
        // Reads the INI file itself and not the value in memory, so it shows what was really
        // saved. A key that is absent leaves the string empty, and the tests use "" to mean that
        // nothing was written.
        std::string stored(const char* key) const
        {
            String out;
            ini_read_string_if_present(&out, "Corvane", key, settings_ini_path());
            return std::string(out.data(), size_t(out.length()));
        }
        // Builds the page the setting belongs to, loads the current values and returns the control
        // bound to the number. The setting must have a page, so a hidden one cannot be asked for.
        // A failed build is only reported here, which is why callers check the pointer before they
        // use it.
        Control* built(int32_t number)
        {
            const Corvane_Setting* setting = setting_get(number);
            EXPECT_TRUE(page->page_build(String(setting->page)));
            page->values_load();
            return page->setting_control_get(number);
        }

        std::unique_ptr<SamplesPage> page;
        std::vector<Broadcast> sent;
    };

    TEST_F(SettingsPages, EveryLayoutParsesAndBindsItsSettingToAValueControl)
    {
        int32_t shown = 0;
        for (int32_t number = 0; number < settings_count(); ++number) {
            const Corvane_Setting* setting = setting_get(number);
            // A setting without a page is hidden from the editor and has no control to check.
            if (!setting->page)
                continue;
            ++shown;
            SCOPED_TRACE(setting->key);
            String error;
            ASSERT_TRUE(page->page_build(String(setting->page), &error)) << error.data();
            const Control* control = page->setting_control_get(number);
            ASSERT_NE(control, nullptr) << setting->key << " made no value control";
            EXPECT_TRUE(settings_control_takes_value(control));
            // The lookup has to work both ways: number to control above, and control back to the
            // same number here.
            EXPECT_EQ(page->control_setting_get(control), number);
            EXPECT_STREQ(control->help_topic_get().data(), setting->caption);
            // The layout text must name the same help topic as the caption. A caption changed in
            // the table but not in the layout fails here.
            EXPECT_NE(std::string(setting->layout).find(std::string("help='") + setting->caption + "'"),
                std::string::npos);
        }
        // Four settings have no page. Hiding or adding a hidden setting changes that number, and
        // this line has to follow.
        EXPECT_EQ(shown, SETTINGS_COUNT - 4);
    }

    TEST_F(SettingsPages, PageListInTableOrderAndEveryPageBindsItsSettings)
    {
        // The order is that of the table and not alphabetical: "Balloon Help" comes after
        // "Windows\\Menu Bar".
        const std::vector<std::string> expected = { "Controls\\Font", "Windows\\Caption", "Windows\\Menu Bar",
            "Balloon Help", "Controls\\Editboxes", "Windows\\Caption\\Buttons", "Skin\\Options", "Sound",
            "Controls", "Controls\\Scrollbars", "Controls\\Buttons", "Windows", "Networking\\SMTP",
            "Networking\\DNS", "Windows\\Toolbar", "Menus", "Controls\\Comboboxes", "Controls\\Groupboxes",
            "Controls\\Tables", "Spell Checker", "Controls\\Tree" };
        std::vector<std::string> paths;
        for (const String& path : settings_page_paths())
            paths.emplace_back(path.data());
        EXPECT_EQ(paths, expected);

        ASSERT_TRUE(page->page_build(String("Controls\\Font")));
        // Setting 100 lies far from 0 to 7 in the table and still belongs here, so a page is
        // collected by its path and not from one run of neighbouring rows.
        EXPECT_EQ(page->bound_settings_get(), (std::vector<int32_t> { 0, 1, 2, 3, 4, 5, 6, 7, 100 }));
        EXPECT_NE(dynamic_cast<FontField*>(page->setting_control_get(CONTROL_FONT_FACE)), nullptr);
        EXPECT_NE(dynamic_cast<CheckboxControl*>(page->setting_control_get(CONTROL_FONT_BOLD)), nullptr);
        EXPECT_EQ(page->setting_control_get(CAPTION_HEIGHT), nullptr); // another page's setting
        // An unknown path gives an empty list and no error.
        EXPECT_TRUE(settings_page_numbers(String("No Such Page")).empty());
    }

    // Every page opens as a dialog: its bound controls are arranged, shown and hold the current values.
    TEST_F(SettingsPages, EveryPageLaysOutItsControls)
    {
        for (const String& path : settings_page_paths()) {
            SCOPED_TRACE(path.data());
            SamplesPage shown;
            shown.keep_values_set(true);
            ASSERT_TRUE(shown.page_build(path));
            shown.values_load();
            // Proves that the hook ran. Without it the expectations inside the lambda could be
            // skipped and the test would still pass.
            bool checked = false;
            // The lambda holds references to locals of this round, which is sound because
            // run_modal calls it before it returns.
            shown.on_start = [&] {
                checked = true;
                for (int32_t number : shown.bound_settings_get()) {
                    const Control* control = shown.setting_control_get(number);
                    EXPECT_TRUE(control->visible_get()) << setting_get(number)->key;
                    // A width above 1 shows that the layout gave the control real room, which
                    // visibility alone would not tell.
                    EXPECT_GT(control->bounds_get().width(), 1) << setting_get(number)->key;
                }
                // Nobody is there to close the dialog, so the hook posts Cancel itself; run_modal
                // then returns the result checked below.
                shown.command_post(COMMAND_CANCEL, 0);
            };
            EXPECT_EQ(shown.run_modal(nullptr, path), DIALOG_RESULT_CANCEL);
            EXPECT_TRUE(checked);
        }
        EXPECT_TRUE(sent.empty()); // showing a page changes no setting
    }

    TEST_F(SettingsPages, HiddenSettingBuildsNothing)
    {
        const Corvane_Setting* hidden = setting_get(SMTP_POP3_SERVER);
        EXPECT_EQ(hidden->page, nullptr);
        EXPECT_STREQ(hidden->layout, "");
        ASSERT_TRUE(page->page_build(String("Networking\\SMTP")));
        EXPECT_EQ(page->setting_control_get(SMTP_POP3_SERVER), nullptr);
        // The page's settings are 37 to 41. The hidden one is 42, directly after them, so a range
        // taken one too far would show up here.
        for (int32_t number : page->bound_settings_get())
            EXPECT_TRUE(number >= 37 && number <= 41) << number;
    }

    // Both directions of the conversion, through the page: the stored value loaded into the bound control,
    // then the control given a new value and the change written back.
    TEST_F(SettingsPages, ConversionsBothWays)
    {
        struct Case {
            const char* name;
            int32_t number;
            Var current; // the value in force when the page loads
            Var shown; // what the control shows for it
            Var entered; // what the user puts into the control
            const char* text; // the stored text of the setting afterwards
        };
        Var face_shown, face_entered;
        face_shown.set_cstr("Arial");
        face_entered.set_cstr("DejaVu Sans");
        Var timeout_entered, inches_entered, brightness_entered;
        timeout_entered.set_cstr("45");
        inches_entered.set_cstr("1.5");
        brightness_entered.set_cstr(" 0.5 ");
        // Two rows worked through: 0.5 x 100 is shown as 50, and 35 entered is stored as 35 / 100
        // = 0.35; 30000 thousandths are shown as 30, and "45" entered is stored as 45 x 1000 =
        // 45000. Edit fields are given text, the sliders and choices numbers. The blanks around "
        // 0.5 " must not reach the stored text.
        const Case cases[] = {
            { "slider shows value x 100", CAPTION_FONT_SIZE, Var(0.5), Var(50), Var(35), "0.35" },
            { "raw slider shows the value", CAPTION_HEIGHT, Var(50), Var(50), Var(64), "64" },
            { "thousandths shown as units", DNS_TIMEOUT, Var(30000), Var(30), timeout_entered, "45000" },
            { "choice by id", CAPTION_JUSTIFY, Var(96), Var(96), Var(98), "98" },
            { "choice by index", EDITBOX_TEXT_DRAGABLE, Var(1), Var(1), Var(2), "2" },
            { "check box", CONTROL_FONT_BOLD, Var(false), Var(false), Var(true), "1" },
            { "font face", CONTROL_FONT_FACE, face_shown, face_shown, face_entered, "DejaVu Sans" },
            // Number fields with fractional steps keep the fraction.
            { "tab distance in inches", TAB_DISTANCE_VARIABLE, Var(1.0), Var(1.0), inches_entered, "1.5" },
            { "focus brightness", FOCUS_BRIGHTNESS, Var(1.0), Var(1.0), brightness_entered, "0.5" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The starting value is neither stored nor announced, so the text read from the INI
            // file further down can only come from the change made through the control.
            setting_write(c.number, c.current, SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
            Control* control = built(c.number);
            ASSERT_NE(control, nullptr);
            Var shown;
            control->value_get(shown);
            // Compared as text, so that the kind of number a control hands back does not matter,
            // only what it shows.
            EXPECT_EQ(shown.to_string(), c.shown.to_string());
            control->value_set(c.entered);
            EXPECT_TRUE(page->control_value_apply(control));
            const Corvane_Setting* setting = setting_get(c.number);
            EXPECT_EQ(stored(setting->key), c.text);
            // Entered text must not turn a numeric setting into a text one: after "45" the DNS
            // timeout still has the kind of its default.
            EXPECT_EQ(setting->current.kind(), setting->default_value.kind());
            EXPECT_EQ(setting_text_get(c.number).data(), std::string(c.text));
        }
        // The last row left 0.5 in force, and the accessor for the focus brightness has to give
        // the same number.
        EXPECT_DOUBLE_EQ(focus_brightness_get(), 0.5);
        // The defaults are converted the same way; a default kept in thousandths is shown as a reset gives
        // it.
        Control* slider = built(CAPTION_FONT_SIZE);
        // The loop left 0.35 in force, which would show as 35, so 50 can only come from the
        // default. In the same way the DNS timeout below now stands at 45 and its default at 30.
        EXPECT_EQ(slider->default_value_get().to_int(), 50);
        EXPECT_EQ(built(DNS_TIMEOUT)->default_value_get().to_int(), 30);
    }

    TEST_F(SettingsPages, ChangeOfABoundControlWritesTheSettingAndAsksForSamples)
    {
        auto* bar = dynamic_cast<ScrollbarControl*>(built(CAPTION_FONT_SIZE));
        ASSERT_NE(bar, nullptr);
        // Emptied after the page is loaded, so the count below covers the slider's change alone.
        sent.clear();
        // Loading wrote nothing.
        EXPECT_EQ(stored("CaptionFontSize"), "");
        bar->value_set(70, true); // the window hears the change
        // The slider's 70 becomes 70 / 100 = 0.7 without a call to control_value_apply: the
        // notification alone must carry the change to the setting.
        EXPECT_DOUBLE_EQ(setting_get_double(CAPTION_FONT_SIZE), 0.7);
        EXPECT_EQ(stored("CaptionFontSize"), "0.7");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].code, SETTINGS_BROADCAST_RELOAD);
        EXPECT_EQ(sent[0].argument, CAPTION_FONT_SIZE);
        EXPECT_TRUE(page->rebuilt.empty()); // no samples flag

        auto* box = dynamic_cast<ComboboxControl*>(built(BORDERLESS_CHECKBOXES)); // flags 0x9810
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->value_set(Var(0)));
        // Setting the box's value above is not relied on to notify the page, so the change is
        // applied by hand.
        EXPECT_TRUE(page->control_value_apply(box));
        EXPECT_EQ(setting_get_int(BORDERLESS_CHECKBOXES), 0);
        // The slider's change added nothing, so this one entry comes from the combobox.
        EXPECT_EQ(page->rebuilt, std::vector<int32_t> { BORDERLESS_CHECKBOXES });
    }

    TEST_F(SettingsPages, TextThatIsNoNumberWritesNothing)
    {
        Control* edit = built(DNS_TIMEOUT);
        ASSERT_NE(edit, nullptr);
        sent.clear();
        // Each text has to be refused as a whole: "12x" is not read as 12 and "0x10" not as 16.
        // "1e999" has the form of a number but is too large for a double.
        for (const char* text : { "", " ", "abc", "12x", "1e999", "+-5", "0x10" }) {
            SCOPED_TRACE(text);
            Var value;
            value.set_cstr(text);
            edit->value_set(value);
            EXPECT_FALSE(page->control_value_apply(edit));
        }
        // The value in force is still the 30 seconds kept as 30000, and neither a broadcast nor a
        // stored key came from the seven attempts.
        EXPECT_EQ(setting_get_int(DNS_TIMEOUT), 30000);
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(stored("DNS_Timeout"), "");
    }

} // namespace

} // namespace settings_pages_test
