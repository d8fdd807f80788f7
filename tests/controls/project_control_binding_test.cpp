// Option controls bound to a project: the window attaches them, keys and defaults, the values stored and
// loaded under their keys, numbers brought into their range, the reset to the defaults, the default
// test, and a secret kept through the settings cipher.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/scrollbar.h"
#include "framework/core/var_list.h"
#include "framework/persistence/project_application.h"
#include "tests/controls/buttons_fixture.h"

namespace project_control_binding_test {

namespace {

    using namespace control_state;

    // A project that names the test's window as its owner, which is how controls bound to it get
    // their window. It holds only a reference, so the window must outlive it.
    class BoundProject : public RecordFileProjectApplication {
    public:
        explicit BoundProject(Window& window)
            : m_window(window)
        {
        }
        WindowBase* owner_window_get() override { return &m_window; }

    private:
        Window& m_window;
    };

    // Binds six controls in three ways: with a default, with a blank default, and with a key
    // alone. stored and load then run the same exchange in opposite directions through a VarList.
    class ProjectControlBindingTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<ButtonHost>(journal);
            ASSERT_TRUE(window->open_visible());
            project = std::make_unique<BoundProject>(*window);
            // The ranges are set before the bindings, so each default is applied to a control that
            // already knows its limits.
            count.number_range_set(1, 9999);
            slider.range_set(0, 100);
            project->control_project_setting_bind(&flag, String("Flag"), Var(true));
            project->control_project_setting_bind(&count, String("Count"), Var(String("100")));
            project->control_project_setting_bind(&slider, String("Slider"), Var(int32_t(50)));
            project->control_project_setting_bind(&blank, String("Blank"), Var(String("  ")));
            // Only a key and no default, so a reset or a missing value empties this control.
            project->control_project_key_set(&note, String("Note"));
            secret.contents_enciphered_set(true);
            project->control_project_key_set(&secret, String("Secret"));
        }
        void TearDown() override
        {
            // The project goes first because it refers to the window and to the controls. The
            // controls are declared after it and would otherwise be destroyed while it still had
            // them bound.
            project.reset();
            window.reset();
            FrameworkTest::TearDown();
        }
        // Stores all bound controls and picks out one value. A key that was not written gives
        // "(none)", which keeps it apart from a value stored as empty text.
        std::string stored(const char* key)
        {
            VarList list;
            list.storing_set(true);
            project->project_controls_exchange(list);
            const String* text = list.find_text(String(key));
            return text ? std::string(text->data()) : "(none)";
        }
        // Loads all bound controls from the given pairs. A key left out is missing for its
        // control, so a call with one pair also changes the others, unless they are excluded from
        // the exchange.
        void load(std::initializer_list<std::pair<const char*, const char*>> values)
        {
            VarList list;
            for (const auto& [key, value] : values)
                list.set(String(key), Var(String(value)));
            list.storing_set(false);
            project->project_controls_exchange(list);
        }

        Journal journal;
        std::unique_ptr<ButtonHost> window;
        std::unique_ptr<BoundProject> project;
        CheckboxControl flag;
        EditboxControl count, blank, note, secret;
        ScrollbarControl slider;
    };

    TEST_F(ProjectControlBindingTest, BindingAttachesKeysAndAppliesDefaults)
    {
        // Four bindings with a default and two with only a key: both kinds enter the same list.
        EXPECT_EQ(project->project_controls_get().size(), 6u);
        for (Control* c : project->project_controls_get())
            EXPECT_EQ(c->window_get(), window.get());
        EXPECT_EQ(flag.name_get(), String("Flag"));
        EXPECT_EQ(note.name_get(), String("Note"));
        EXPECT_TRUE(flag.checked_get());
        EXPECT_EQ(count.text_get(), String("100"));
        // A blank default is recorded but neither applied nor offered.
        EXPECT_TRUE(flag.state_has(OFFERS_DEFAULT_VALUE));
        EXPECT_TRUE(count.state_has(OFFERS_DEFAULT_VALUE));
        EXPECT_TRUE(slider.state_has(OFFERS_DEFAULT_VALUE));
        EXPECT_FALSE(blank.state_has(OFFERS_DEFAULT_VALUE));
        EXPECT_FALSE(note.state_has(OFFERS_DEFAULT_VALUE));
        // The blank, note and secret controls offer no default, but while empty they do not stand
        // in the way of this test.
        EXPECT_TRUE(project->project_controls_are_default());
        // Binding twice keeps one entry.
        project->control_project_bind(&flag);
        EXPECT_EQ(project->project_controls_get().size(), 6u);
    }

    TEST_F(ProjectControlBindingTest, ValuesTravelUnderTheirKeysAndComeBackInRange)
    {
        flag.checked_set(false, 0);
        count.text_set("250");
        note.text_set("a note");
        EXPECT_FALSE(project->project_controls_are_default());
        EXPECT_EQ(stored("Flag"), "0");
        EXPECT_EQ(stored("Count"), "250");
        EXPECT_EQ(stored("Note"), "a note");

        // The text loaded and the text shown, for a range of 1 to 9999. Numbers outside it move to
        // the nearer limit, while empty text and text that is not wholly a number stay as they
        // are.
        const struct {
            const char* count;
            const char* shown;
        } cases[] = { { "0", "1" }, { "12000", "9999" }, { "-5", "1" }, { "42", "42" }, { "", "" },
            { "7 songs", "7 songs" } };
        for (const auto& c : cases) {
            // The flag was switched off above, and each load brings "1" for it, so the check after
            // the loop shows that its value was really read.
            load({ { "Count", c.count }, { "Flag", "1" } });
            EXPECT_EQ(count.text_get(), String(c.shown)) << c.count;
        }
        EXPECT_TRUE(flag.checked_get());
        // A key missing from the archive gives the default; a control without one is emptied.
        load({});
        EXPECT_EQ(count.text_get(), String("100"));
        EXPECT_EQ(note.text_get(), String(""));
    }

    TEST_F(ProjectControlBindingTest, ResetPutsEveryControlBackToItsDefault)
    {
        // Each control is first moved off its starting value, so that no check below can pass
        // without the reset.
        flag.checked_set(false, 0);
        count.text_set("3");
        slider.value_set(7, false);
        note.text_set("x");
        project->project_controls_reset();
        EXPECT_TRUE(flag.checked_get());
        EXPECT_EQ(count.text_get(), String("100"));
        EXPECT_EQ(slider.value_get(), 50);
        EXPECT_EQ(note.text_get(), String(""));
        EXPECT_TRUE(project->project_controls_are_default());
    }

    TEST_F(ProjectControlBindingTest, ExcludedControlsAndSecrets)
    {
        note.text_set("kept");
        // The flag shuts the control out in both directions: its key is not written, and a value
        // present in the archive does not replace its text.
        note.state_set(NO_GROUP_EXCHANGE, true);
        EXPECT_EQ(stored("Note"), "(none)");
        load({ { "Note", "changed" } });
        EXPECT_EQ(note.text_get(), String("kept"));
        secret.text_set("hunter2");
        const std::string enciphered = stored("Secret");
        EXPECT_EQ(enciphered.find("hunter2"), std::string::npos);
        // The cast is needed because char may be signed, and the byte 0xFF would then compare as
        // -1.
        EXPECT_EQ(uint8_t(enciphered[0]), 0xFF);
        // Emptied first, so that the text can only come back by deciphering the stored value.
        secret.text_set("");
        load({ { "Secret", enciphered.c_str() } });
        EXPECT_EQ(secret.text_get(), String("hunter2"));
    }

} // namespace

} // namespace project_control_binding_test
