// The ripper's dialogs on the headless backend: what OK stores and Cancel leaves, the encoders without
// settings, the variable chooser, and the visualizer's columns and zoom.

#include "app/audio/windows/cd_ripper_dialogs.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/stock_images.h"
#include "framework/os/utf.h"
#include "tests/window/window_fixture.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace cd_ripper_dialogs_test {

namespace {

    // Texts of the message windows shown since the last clear, in order; on_message fills it.
    std::vector<std::string> g_messages;
    // What the running test does with a choice window. It must be set before the call that opens
    // the window, since on_choice posts no answer without it.
    std::function<void(DialogWindow&)> g_on_choice;

    // Stands in for the user: keeps the text, then answers with the first button. The answer is
    // posted, so the window handles it after this hook has returned.
    void on_message(MessageWindow& window)
    {
        const String text = window.message_pane().text_get();
        g_messages.emplace_back(text.data(), size_t(text.length()));
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    void on_choice(DialogWindow& window)
    {
        if (g_on_choice)
            g_on_choice(window);
    }

    // Gives the tests a window layer with the dialogs installed and both hooks in place, and
    // undoes the hooks afterwards.
    class CdRipperDialogsTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            dialogs_install();
            // The two globals and the hooks outlive a test, so each one starts by resetting them.
            g_messages.clear();
            g_on_choice = nullptr;
            message_window_shown_hook_set(on_message);
            choice_window_start_hook_set(on_choice);
            // The threshold is static in CdRipper, not part of the options, so a value stored by
            // one test would otherwise show up in the next one's dialog.
            CdRipper::spike_threshold_set(6000);
        }
        void TearDown() override
        {
            // The hooks are taken out while the window layer still stands, so none is left
            // pointing here for other tests.
            message_window_shown_hook_set(nullptr);
            choice_window_start_hook_set(nullptr);
            g_on_choice = nullptr;
            WindowLayerTest::TearDown();
        }

        // Runs the dialog until the command posted to it ends it.
        static int32_t run_with(DialogWindow& dialog, int32_t command)
        {
            // A value of its own for a dialog that did not open, distinct from the result of OK.
            if (!dialog.open(nullptr, String("Test")))
                return -100;
            // The command has to be waiting before run starts: run returns when the dialog ends,
            // and nothing else here would end it.
            dialog.command_post(command, 0);
            return dialog.run();
        }
    };

    // The ripper's windows take their icons from the program's pictures: the ripper and the visualizer the
    // Rip CD picture, the two settings dialogs the settings picture; without a source they have none. Two
    // stock pictures stand in for the program's.
    CommandImage* rip_picture()
    {
        return &stock_image_get(StockImage::AnswerOk);
    }
    CommandImage* settings_picture()
    {
        return &stock_image_get(StockImage::AnswerRetry);
    }

    TEST_F(CdRipperDialogsTest, TheWindowsShowTheProgramsPictures)
    {
        CdRipperOptions options;
        {
            // No source is set yet, so the dialog must do with a null icon.
            RipperOptionsDialog before(options);
            EXPECT_EQ(before.icon_get(), nullptr);
        }
        // The stock pictures are loaded before the source that hands out pointers to them is used.
        stock_images_load();
        ripper_picture_source_set([](RipperPicture picture) {
            return picture == RipperPicture::RipCd ? rip_picture() : settings_picture();
        });
        {
            // Neither dialog is opened: the icon is already there once the object is constructed.
            RipperOptionsDialog ripper_options(options);
            Mp3SettingsDialog mp3(options);
            EXPECT_EQ(ripper_options.icon_get(), settings_picture());
            EXPECT_EQ(mp3.icon_get(), settings_picture());
            EXPECT_EQ(ripper_picture_get(RipperPicture::RipCd), rip_picture());
        }
        // The source is global; left in place it would give later tests' windows these pictures.
        ripper_picture_source_set(nullptr);
    }

    TEST_F(CdRipperDialogsTest, RipperOptionsOkStoresTheControlsAndClampsTheThreshold)
    {
        // One value below the range, one above it and one inside: 500 becomes 1000, 40000 becomes
        // 32000, and 7500 is kept.
        const struct {
            const char* typed;
            int32_t stored;
        } thresholds[] = { { "500", 1000 }, { "40000", 32000 }, { "7500", 7500 } };
        for (const auto& row : thresholds) {
            SCOPED_TRACE(row.typed);
            // The round before stored its own threshold, and the new dialog must start on 6000 for
            // the check below.
            CdRipper::spike_threshold_set(6000);
            CdRipperOptions options;
            RipperOptionsDialog dialog(options);
            EXPECT_EQ(std::string(dialog.threshold->text_get().data()), "6000");
            EXPECT_FALSE(dialog.speed_limited->checked_get()) << "no limit by default";
            dialog.threshold->text_set(row.typed);
            dialog.speed_limited->checked_set(true, 0);
            // The entry's id is the speed itself, so choosing id 8 is expected to store a limit of
            // 8.
            ASSERT_TRUE(dialog.speed->entry_select_by_id(8));
            dialog.jitter->checked_set(false, 0);
            dialog.auto_eject->checked_set(true, 0);
            EXPECT_EQ(run_with(dialog, COMMAND_DIALOG_OK), DIALOG_RESULT_OK);
            EXPECT_EQ(CdRipper::spike_threshold(), row.stored);
            EXPECT_EQ(options.speed_limit, 8);
            EXPECT_FALSE(options.jitter);
            EXPECT_TRUE(options.auto_eject);
        }

        // The other direction: a stored limit has to tick the box and select its entry when the
        // dialog is built.
        CdRipperOptions limited;
        limited.speed_limit = 8;
        RipperOptionsDialog dialog(limited);
        EXPECT_TRUE(dialog.speed_limited->checked_get());
        EXPECT_EQ(dialog.speed->list_get().current_id_get(), 8);
        dialog.speed_limited->checked_set(false, 0);
        // Stores the controls directly, without opening the dialog or posting OK.
        dialog.apply();
        EXPECT_EQ(limited.speed_limit, 0) << "unchecking stores no limit";
    }

    TEST_F(CdRipperDialogsTest, CancelChangesNothing)
    {
        CdRipperOptions options;
        RipperOptionsDialog dialog(options);
        dialog.threshold->text_set("1000");
        dialog.verify->checked_set(false, 0);
        // The edits were made before the cancel, so unchanged options show that controls are
        // copied only on OK, not while they are being edited.
        EXPECT_NE(run_with(dialog, COMMAND_CANCEL), DIALOG_RESULT_OK);
        EXPECT_TRUE(options.verify);
        EXPECT_EQ(CdRipper::spike_threshold(), 6000);

        CdRipperOptions mp3;
        Mp3SettingsDialog settings(mp3);
        // 128 differs from the default of 320 checked below, so a cancel that stored the list
        // would be noticed.
        ASSERT_TRUE(settings.bitrate->entry_select_by_id(128));
        EXPECT_NE(run_with(settings, COMMAND_CANCEL), DIALOG_RESULT_OK);
        EXPECT_EQ(mp3.mp3_bitrate, 320);
    }

    TEST_F(CdRipperDialogsTest, Mp3SettingsLeftOnTheDefaultsStoreTheDefaults)
    {
        CdRipperOptions options;
        options.mp3_bitrate = 999; // not offered: the list starts on 320
        Mp3SettingsDialog dialog(options);
        EXPECT_FALSE(dialog.stereo_on->checked_get());
        EXPECT_FALSE(dialog.mode_on->checked_get());
        // The ids of the list are the values stored in the options.
        EXPECT_EQ(dialog.mode->list_get().current_id_get(), 3)
            << "VBR/new is offered when the mode is switched on";
        EXPECT_EQ(run_with(dialog, COMMAND_DIALOG_OK), DIALOG_RESULT_OK);
        EXPECT_EQ(options.mp3_bitrate, 320);
        EXPECT_EQ(options.mp3_stereo, 1);
        // The box decides, not the list: the mode list stands on 3, but with its box unticked -1
        // is stored.
        EXPECT_EQ(options.mp3_bitmode, -1);
        EXPECT_EQ(options.mp3_quality, 0);
        EXPECT_EQ(options.mp3_vbr_quality, 0);
        EXPECT_FALSE(options.mp3_compatibility);

        // Starts from the options stored above and ticks three of the boxes, so their lists now
        // count.
        Mp3SettingsDialog changed(options);
        changed.stereo_on->checked_set(true, 0);
        ASSERT_TRUE(changed.stereo->entry_select_by_id(3));
        changed.mode_on->checked_set(true, 0);
        ASSERT_TRUE(changed.mode->entry_select_by_id(4));
        changed.vbr_quality_on->checked_set(true, 0);
        ASSERT_TRUE(changed.vbr_quality->entry_select_by_id(2));
        changed.apply();
        EXPECT_EQ(options.mp3_stereo, 3);
        EXPECT_EQ(options.mp3_bitmode, 4);
        EXPECT_EQ(options.mp3_vbr_quality, 2);
        // The box for this quality was not ticked, so it keeps the default although its neighbours
        // changed.
        EXPECT_EQ(options.mp3_quality, 0);
    }

    TEST_F(CdRipperDialogsTest, WavAndFlacHaveNoSettings)
    {
        CdRipperHost host;
        CdRipper ripper(host);
        DialogWindow owner;
        ASSERT_TRUE(owner.open(nullptr, String("Owner")));
        for (const auto& [encoder, text] : { std::pair<int32_t, const char*> { RIP_ENCODER_WAV,
                                                 "The WAV encoder does not have any settings." },
                 { RIP_ENCODER_FLAC, "The FLAC encoder does not have any settings." } }) {
            // Emptied for each encoder, so the comparison also fails if a second message appears
            // or none does.
            g_messages.clear();
            ripper.encoder = encoder;
            encoder_settings_show(owner, ripper);
            EXPECT_EQ(g_messages, std::vector<std::string> { text });
        }
        owner.close(0);
    }

    TEST_F(CdRipperDialogsTest, TheChosenVariableReplacesTheSelection)
    {
        DialogWindow owner;
        ASSERT_TRUE(owner.open(nullptr, String("Owner")));
        EditboxControl format;
        format.text_set("[artist] - X");
        // "[artist]" takes positions 0 to 7 and " - " 8 to 10, so the range from 11 to 12 is the
        // X.
        ASSERT_TRUE(format.selection_set(11, 12));
        g_on_choice = [](DialogWindow& window) {
            // Casting to a reference throws if another kind of window was opened, so the test
            // fails instead of using it wrongly.
            auto& list = dynamic_cast<ListChoiceWindow&>(window);
            list.list_get().current_set(3, LIST_REASON_CLICK); // "[title]"
            window.command_post(COMMAND_DIALOG_OK, 0);
        };
        // The result can be checked straight after this call, because the chooser has been
        // answered by the handler before it returns.
        variable_insert(owner, format);
        EXPECT_EQ(std::string(format.text_get().data()), "[artist] - [title]");

        g_on_choice = [](DialogWindow& window) { window.command_post(COMMAND_CANCEL, 0); };
        variable_insert(owner, format);
        EXPECT_EQ(std::string(format.text_get().data()), "[artist] - [title]") << "a cancel inserts nothing";
        owner.close(0);
    }

    // 16-bit stereo frames with one loud sample per channel.
    std::vector<uint8_t> frames_of(int32_t count, std::vector<std::tuple<int32_t, int32_t, int16_t>> samples)
    {
        // Four bytes a frame, two for each channel, all zero: whatever is not listed is silence.
        std::vector<uint8_t> data(size_t(count) * 4, 0);
        for (const auto& [frame, channel, value] : samples) {
            // The low byte comes first. Frame 4 of channel 0 starts at byte 16, where -300
            // (0xFED4) is stored as D4 FE.
            data[size_t(frame) * 4 + size_t(channel) * 2] = uint8_t(value);
            data[size_t(frame) * 4 + size_t(channel) * 2 + 1] = uint8_t(uint16_t(value) >> 8);
        }
        return data;
    }

    TEST_F(CdRipperDialogsTest, VisualizerColumnsShowTheLoudestSampleAndZoomAroundThePointer)
    {
        const std::vector<uint8_t> data
            = frames_of(1000, { { 4, 0, -300 }, { 5, 0, 300 }, { 7, 0, -900 }, { 3, 1, 42 } });
        AudioVisualizerView view;
        view.data_set(data.data(), int64_t(data.size()));
        EXPECT_EQ(view.frame_count(), 1000);
        // A hundred columns at the starting zoom of one frame each, so column 5 is simply frame 5.
        view.columns_set(100);
        EXPECT_EQ(view.column_peak(5, 0), 300);
        EXPECT_EQ(view.column_peak(3, 1), 42);
        EXPECT_EQ(view.column_peak(9, 0), 0);

        // Zooming out by the wheel: 1 -> 2 frames a column (1.5 rounded); the first frame stays at the left
        // edge, and ties between magnitudes keep the first sample.
        view.zoom_step(true, 0);
        EXPECT_EQ(view.zoom(), 2);
        EXPECT_EQ(view.first(), 0);
        EXPECT_EQ(view.column_peak(2, 0), -300) << "frames 4 and 5: the first of the loudest";
        // Column 3 now covers frames 6 and 7; the peak keeps its sign.
        EXPECT_EQ(view.column_peak(3, 0), -900);
        // Never beyond frames / columns, never below one frame a column.
        for (int32_t i = 0; i < 20; ++i)
            view.zoom_step(true, 0);
        // 1000 frames over 100 columns give 10, where all the sound fits the view; twenty steps
        // are more than enough to reach the limit.
        EXPECT_EQ(view.zoom(), 10);
        for (int32_t i = 0; i < 20; ++i)
            view.zoom_step(false, 0);
        EXPECT_EQ(view.zoom(), 1);

        // The frame under the pointer stays put.
        view.first_set(400);
        // Column 50 shows frame 400 + 50 * 1 = 450. At two frames a column the first one must
        // become 450 - 50 * 2 = 350 to keep it there.
        view.zoom_step(true, 50);
        EXPECT_EQ(view.zoom(), 2);
        EXPECT_EQ(view.first(), 350);
        EXPECT_EQ(view.first() + 50 * view.zoom(), 400 + 50 * 1);

        AudioVisualizerView empty;
        empty.data_set(nullptr, 0);
        EXPECT_EQ(empty.frame_count(), 0);
        // Without frames the upper limit of frames / columns has nothing to offer, so the lower
        // one must win and the zoom must not drop to 0.
        empty.zoom_step(true, 0);
        EXPECT_EQ(empty.zoom(), 1);
    }

} // namespace

} // namespace cd_ripper_dialogs_test
