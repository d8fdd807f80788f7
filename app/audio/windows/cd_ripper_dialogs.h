#pragma once
// The ripper window's secondary windows: the ripper options, the MP3 encoder settings, the choice of a
// file-name variable, the drive report and the audio visualizer. All are modal and owned by the ripper
// window. The two settings dialogs change the options only when they end with OK (apply()).

#include "app/audio/cd/cd_ripper.h"
#include "framework/controls/control.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

class CheckboxControl;
class CommandImage;
class ComboboxControl;
class EditboxControl;
class ScrollbarControl;

// The pictures the ripper's windows show as their icons. The program draws them and gives them here
// (this layer has no pictures of its own); without a source the windows have none.
enum class RipperPicture { RipCd, Options, EncoderSettings };
using RipperPictureSource = CommandImage* (*)(RipperPicture picture);
void ripper_picture_source_set(RipperPictureSource source);
CommandImage* ripper_picture_get(RipperPicture picture);

// "Ripper Options".
class RipperOptionsDialog : public DialogWindow {
public:
    explicit RipperOptionsDialog(CdRipperOptions& options);
    ~RipperOptionsDialog() override;

    // The dialog's state into the options and the process-wide spike threshold (clamped to
    // 1,000 .. 32,000).
    void apply();
    bool ok_pressed() override;

    CheckboxControl* jitter = nullptr;
    CheckboxControl* verify = nullptr;
    CheckboxControl* spikes = nullptr;
    EditboxControl* threshold = nullptr;
    CheckboxControl* visualize_before = nullptr;
    CheckboxControl* visualize_after = nullptr;
    CheckboxControl* speed_limited = nullptr;
    ComboboxControl* speed = nullptr;
    CheckboxControl* auto_cddb = nullptr;
    CheckboxControl* auto_eject = nullptr;
    CheckboxControl* auto_explore = nullptr;

private:
    CdRipperOptions& m_options;
};

// "MP3 Encoder Settings".
class Mp3SettingsDialog : public DialogWindow {
public:
    explicit Mp3SettingsDialog(CdRipperOptions& options);
    ~Mp3SettingsDialog() override;

    void apply();
    bool ok_pressed() override;

    ComboboxControl* bitrate = nullptr;
    CheckboxControl* stereo_on = nullptr;
    ComboboxControl* stereo = nullptr;
    CheckboxControl* mode_on = nullptr;
    ComboboxControl* mode = nullptr;
    CheckboxControl* quality_on = nullptr;
    ComboboxControl* quality = nullptr;
    CheckboxControl* vbr_quality_on = nullptr;
    ComboboxControl* vbr_quality = nullptr;
    CheckboxControl* compatibility = nullptr;

private:
    CdRipperOptions& m_options;
};

// Command 107, 102, 103 and 108 of the ripper window.
void ripper_options_show(Window& owner, CdRipper& ripper);
void encoder_settings_show(Window& owner, CdRipper& ripper);
// Puts the chosen variable into the field at its caret, in place of its selection.
void variable_insert(Window& owner, EditboxControl& format);
void drive_info_show(Window& owner, CdRipper& ripper);

// What the audio visualizer shows: 16-bit stereo frames (borrowed), laid out in columns of `zoom`
// frames from the first frame shown, the loudest sample of each channel per column.
class AudioVisualizerView {
public:
    void data_set(const uint8_t* data, int64_t bytes);
    int64_t frame_count() const { return m_frames; }
    // The number of columns (the control's width less its scroll bar).
    void columns_set(int32_t columns);
    int32_t columns() const { return m_columns; }
    int64_t zoom() const { return m_zoom; }
    int64_t first() const { return m_first; }
    void first_set(int64_t frame);
    // The wheel at column x: forward multiplies the zoom by 1.5, backward by 2/3 (rounded), within
    // 1 .. frames / columns; the frame under the pointer stays where it was.
    void zoom_step(bool forward, int32_t x);
    // The sample of the largest magnitude (the first of them) in a column for a channel (0 left, 1 right).
    int32_t column_peak(int32_t column, int32_t channel) const;
    int32_t marked = -1; // the marked column; -1 none

private:
    const uint8_t* m_data = nullptr;
    int64_t m_frames = 0;
    int32_t m_columns = 1;
    int64_t m_zoom = 1;
    int64_t m_first = 0;
};

// The visualizer control: black, the left channel above and the right one below in blue, a grey line
// at the column under the pointer with the values written at the top left of each half.
class AudioVisualizerControl : public Control {
public:
    AudioVisualizerControl();
    ~AudioVisualizerControl() override;

    AudioVisualizerView view;
    // The horizontal scroll bar under the control (borrowed; the window owns it).
    ScrollbarControl* scrollbar = nullptr;

    // The columns from the width and the bar's range, page and line step from the view.
    void scroll_metrics_update();
    // The bar moved: the view follows and the mark goes.
    void scrolled(int32_t value);

    void paint(Canvas& canvas) override;
    void layout() override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    bool mouse_move(int32_t x, int32_t y, uint32_t flags) override;
    void mouse_leave() override;
};

// Shows the data in the visualizer window "Audio Visualizer - " + stage until the user closes it.
void audio_visualizer_show(Window& owner, const uint8_t* data, int64_t bytes, const char* stage);
// A hook tests use to watch the visualizer: called once its window is shown, before its modal loop
// starts (null: none).
using AudioVisualizerShownHook = void (*)(DialogWindow& window, AudioVisualizerControl& control);
void audio_visualizer_shown_hook_set(AudioVisualizerShownHook hook);
