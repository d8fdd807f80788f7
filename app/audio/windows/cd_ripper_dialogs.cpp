// The ripper's options and encoder settings dialogs, the variable chooser, the drive report and the
// audio visualizer.
#include "app/audio/windows/cd_ripper_dialogs.h"

#include "app/audio/codecs/lame_encoder.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/text_view_window.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The two settings dialogs load their controls from a borrowed CdRipperOptions in the constructor
// and copy them back in apply(), which ok_pressed() calls. The spike threshold is the exception:
// it is read from and written to CdRipper itself. For the visualizer, AudioVisualizerView does the
// arithmetic over a borrowed buffer of 16-bit stereo samples, AudioVisualizerControl paints it and
// turns mouse and scroll input into view changes, and a modal window joins the control to its
// scrollbar. After a change of width or zoom the scroll metrics must be recomputed, because the
// scrollbar works in audio frames, not pixels.
constexpr int32_t THRESHOLD_MINIMUM = 1000;
constexpr int32_t THRESHOLD_MAXIMUM = 32000;
constexpr uint32_t VISUALIZER_BACKGROUND = 0x000000;
constexpr uint32_t VISUALIZER_MARK = 0xC0C0C0;
constexpr uint32_t VISUALIZER_WAVE = 0xFF0000; // a colour reference: blue

// A fixed drop-down list with its entries (text, id) and the label and help of a row.
ComboboxControl* list_add(
    DialogBuilder& builder, uint32_t flags, const std::vector<std::pair<std::string, int32_t>>& entries)
{
    // The ids given here are the option values themselves, so apply() can store what id_of()
    // returns without a table from list position to setting.
    ComboboxControl* list = builder.combobox_fixed_add(flags);
    for (const auto& [text, id] : entries)
        list->entry_add(String(text.c_str()), id, String(), 0);
    return list;
}

void select_or(ComboboxControl* list, int32_t id, int32_t fallback)
{
    // A stored value with no entry of its own, such as a bitrate of 100, selects the fallback
    // instead. The fallback must be an id that the list contains, since a second miss is ignored.
    if (!list->entry_select_by_id(id))
        list->entry_select_by_id(fallback);
}

int32_t id_of(ComboboxControl* list)
{
    return list->list_get().current_id_get();
}

std::vector<std::pair<std::string, int32_t>> levels()
{
    // Level 0 is written out by hand because its text carries the "(highest)" hint; the loop adds
    // 1 to 9 with the number as both text and id.
    std::vector<std::pair<std::string, int32_t>> entries { { "0 (highest)", 0 } };
    for (int32_t i = 1; i <= 9; ++i)
        entries.emplace_back(std::to_string(i), i);
    return entries;
}

CheckboxControl* check_add(
    DialogBuilder& builder, uint32_t flags, const char* caption, const char* help_title, const char* help)
{
    CheckboxControl* box = builder.checkbox_add(flags, String(caption));
    box->balloon_help_set(help_title, help, nullptr, 0);
    return box;
}

} // namespace

// ---- Ripper options -------------------------------------------------------------------------------------

namespace {
// Null until ripper_picture_source_set() is called. The dialogs ask for their icon while they are
// being constructed, so a source set later does not reach a dialog that already exists.
RipperPictureSource g_picture_source = nullptr;
} // namespace

void ripper_picture_source_set(RipperPictureSource source)
{
    g_picture_source = source;
}

CommandImage* ripper_picture_get(RipperPicture picture)
{
    return g_picture_source ? g_picture_source(picture) : nullptr;
}

// The order of the builder calls is the order of the rows, and each group or check box group
// opened must be closed by its own container_end(). The stored options go into the controls only
// after the whole layout has been built.
RipperOptionsDialog::RipperOptionsDialog(CdRipperOptions& options)
    : m_options(options)
{
    icon_set(ripper_picture_get(RipperPicture::Options));
    DialogBuilder& builder = builder_get();
    builder.group_begin(ROW_NEW, String("Quality"));
    jitter = check_add(builder, ROW_NEW, "Jitter detection", "Jitter Detection",
        "If checked, the \"jitter\" problem will be detected and automatically corrected.  Certain drives "
        "cannot seek "
        "to an exact spot on the disc, which can cause some audio data to be repeated or skipped over.  "
        "Disable this "
        "option if the ripper never reports any problems with jitter.");
    verify = check_add(builder, ROW_NEW, "Verify audio data", "Verify Audio Data",
        "If checked, the audio data is read twice to ensure an accurate rip.");
    // This check box opens a nested group that holds the threshold field; the first
    // container_end() below closes it, and the Quality group stays open for the rows that follow.
    spikes = builder.checkbox_group_begin(ROW_NEW, String("Remove spikes"));
    spikes->balloon_help_set("Remove Spikes",
        "If checked, spikes in the audio data are automatically corrected.  Spikes are almost certainly "
        "corrupted "
        "data, and can potentially damage speakers.",
        nullptr, 0);
    threshold = builder.editbox_add(0);
    threshold->label_set("   Threshold (1,000 - 32,000): ");
    threshold->balloon_help_set("Spike Threshold",
        "Determines how sensitive the ripper is to spikes.  A low value increases sensitivity, making the "
        "ripper "
        "more likely to correct spikes.",
        nullptr, 0);
    // apply() clamps to the same two constants, so the field and the stored value share one range.
    // The label text repeats the limits and has to be changed along with them.
    threshold->range_set(THRESHOLD_MINIMUM, THRESHOLD_MAXIMUM);
    threshold->spin_buttons_add(EDITBOX_SPIN_NUMBER);
    threshold->step = 500;
    builder.container_end();
    visualize_before = check_add(builder, ROW_NEW, "Visualize audio data before processing",
        "Visualize Audio Data Before Processing",
        "If checked, the audio data is displayed in a window before it is processed.");
    visualize_after = check_add(builder, ROW_NEW, "Visualize audio data after processing",
        "Visualize Audio Data After Processing",
        "If checked, the audio data is displayed in a window after it is processed.");
    speed_limited = builder.checkbox_group_begin(ROW_NEW, String("Limit speed:"));
    speed_limited->balloon_help_set("Limit Speed",
        "If checked, the read speed of the drive will be limited.  This is not normally necessary, as the "
        "speed "
        "will be automatically slowed down if read errors occur.",
        nullptr, 0);
    // The list offers 1X and 2X, then multiples of four from 4X to 52X. The id is the plain speed
    // factor that goes into speed_limit.
    std::vector<std::pair<std::string, int32_t>> speeds { { "1X", 1 }, { "2X", 2 } };
    for (int32_t x = 4; x <= 52; x += 4)
        speeds.emplace_back(std::to_string(x) + "X", x);
    speed = list_add(builder, 0, speeds);
    speed->balloon_help_set("Limit Speed", "Choose the maximum read speed.", nullptr, 0);
    builder.container_end();
    builder.container_end();

    builder.group_begin(ROW_NEW, String("Preferences"));
    auto_cddb = check_add(builder, ROW_NEW, "Automatic FreeDB", "Automatic FreeDB",
        "If checked, the FreeDB database is queried whenever the source changes.");
    auto_eject = check_add(builder, ROW_NEW, "Auto-Eject", "Auto-Eject",
        "If checked, after a disk is ripped, the tray will be ejected.");
    auto_explore = check_add(builder, ROW_NEW, "Auto-Explore", "Auto-Explore",
        "If checked, after a disk is ripped, the destination directory will be opened in the file manager.");
    builder.container_end();
    buttons_standard_add(standard_buttons::OK_DEFAULT);
    keep_values_set(true);

    // A speed_limit of 0 means no limit, so the box is off and, as no entry has id 0, the list
    // rests on its first entry, 1X. A stored limit that is not offered, such as 6, also shows 1X
    // but with the box on, and OK then stores 1.
    speed_limited->checked_set(options.speed_limit > 0, 0);
    if (!speed->entry_select_by_id(options.speed_limit))
        speed->entry_select(0);
    jitter->checked_set(options.jitter, 0);
    verify->checked_set(options.verify, 0);
    spikes->checked_set(options.remove_spikes, 0);
    // The threshold belongs to the CdRipper class and not to m_options, so it is shared by all
    // rippers instead of travelling with one ripper's options.
    threshold->text_set(std::to_string(CdRipper::spike_threshold()).c_str());
    visualize_before->checked_set(options.visualize_before, 0);
    visualize_after->checked_set(options.visualize_after, 0);
    auto_cddb->checked_set(options.auto_cddb, 0);
    auto_eject->checked_set(options.auto_eject, 0);
    auto_explore->checked_set(options.auto_explore, 0);
}

RipperOptionsDialog::~RipperOptionsDialog() = default;

void RipperOptionsDialog::apply()
{
    // Unchecking the box stores 0, the value for no limit, whatever the list shows. With the box
    // on, 8X stores 8, and max() keeps a negative id from becoming a limit.
    m_options.speed_limit = speed_limited->checked_get() ? std::max(id_of(speed), 0) : 0;
    m_options.jitter = jitter->checked_get();
    m_options.verify = verify->checked_get();
    m_options.remove_spikes = spikes->checked_get();
    m_options.visualize_before = visualize_before->checked_get();
    m_options.visualize_after = visualize_after->checked_get();
    m_options.auto_cddb = auto_cddb->checked_get();
    m_options.auto_eject = auto_eject->checked_get();
    m_options.auto_explore = auto_explore->checked_get();
    const String text = threshold->text_get();
    // The copy into std::string gives strtol the terminated text it needs. Text without leading
    // digits, or an empty field, yields 0.
    const long value = std::strtol(std::string(text.data(), size_t(text.length())).c_str(), nullptr, 10);
    // The clamp works on the long before it is narrowed, so an oversized number cannot wrap: 40000
    // becomes 32000, while 500 or an empty field becomes 1000.
    CdRipper::spike_threshold_set(int32_t(std::clamp<long>(value, THRESHOLD_MINIMUM, THRESHOLD_MAXIMUM)));
}

bool RipperOptionsDialog::ok_pressed()
{
    apply();
    return false;
}

void ripper_options_show(Window& owner, CdRipper& ripper)
{
    // The dialog keeps a reference to ripper.options and edits it in place, so the result of
    // run_modal() is not needed. The ripper has to outlive the modal loop.
    RipperOptionsDialog dialog(ripper.options);
    (void)dialog.run_modal(&owner, String("Ripper Options"));
}

// ---- MP3 encoder settings ------------------------------------------------------------------------------

Mp3SettingsDialog::Mp3SettingsDialog(CdRipperOptions& options)
    : m_options(options)
{
    icon_set(ripper_picture_get(RipperPicture::EncoderSettings));
    DialogBuilder& builder = builder_get();
    builder.group_begin(ROW_NEW, String("Bitrate"));
    builder.description_add(
        String("The bitrate is the primary influence on quality and size.  A higher bitrate offers "
               "better quality.  A lower bitrate offers smaller file size."));
    // The number is the id, and "kbps" is only display text. A rate added here can be stored by
    // apply() with no other change.
    std::vector<std::pair<std::string, int32_t>> rates;
    for (int32_t rate : { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 })
        rates.emplace_back(std::to_string(rate) + " kbps", rate);
    bitrate = list_add(builder, ROW_NEW, rates);
    bitrate->label_set("Bitrate:");
    builder.container_end();

    builder.group_begin(ROW_NEW, String("Quality"));
    builder.description_add(
        String("By default, the encoder is configured for the highest possible quality.  The "
               "settings below can be used to lower the quality, although this does not always "
               "reduce the file size."));
    stereo_on = builder.checkbox_group_begin(ROW_NEW, String("Stereo mode:"));
    stereo_on->balloon_help_set("Stereo Mode",
        "If checked, you may change the stereo mode, which affects the number of audio channels, and how the "
        "channels "
        "are encoded.  Otherwise this defaults to Joint Stereo.",
        nullptr, 0);
    // The ids are the values kept in mp3_stereo and do not follow the list order: the second entry
    // has id 0 and the third id 3. Entries may be reordered freely, but changing an id changes the
    // meaning of stored options.
    stereo = list_add(builder, 0, { { "Joint Stereo (best quality)", 1 }, { "Stereo", 0 }, { "Mono", 3 } });
    stereo->balloon_help_set("Stereo Mode",
        "Choose from one of the following:\r\nJoint Stereo - the channel with more complexity will get a "
        "larger "
        "share of the bitrate.\r\nStereo - two channels, each using half the bitrate.\r\nMono - one channel.",
        nullptr, 0);
    builder.container_end();
    mode_on = builder.checkbox_group_begin(ROW_NEW, String("Bitrate mode:"));
    mode_on->balloon_help_set("Bitrate Mode",
        "If checked, you may choose a different bitrate mode.  Otherwise, this defaults to CBR.", nullptr, 0);
    // CBR has the id -1, so in this list a negative id is a real choice and must not be taken for
    // "nothing selected".
    mode = list_add(
        builder, 0, { { "VBR/new (best quality)", 3 }, { "VBR/old", 1 }, { "CBR", -1 }, { "ABR", 4 } });
    mode->balloon_help_set("Bitrate Mode",
        "Choose from one of the following:\r\nVBR/new - The bit rate is variable, depending on the audio "
        "complexity.  "
        "Offers best quality and size.\r\nVBR/old - This form of VBR uses the original LAME algorithm.  Some "
        "may "
        "prefer it.\r\nCBR - The bit rate is constant for the entire file.\r\nABR - A form of VBR that "
        "attempts to "
        "achieve a target average bit rate.  Not recommended.",
        nullptr, 0);
    builder.container_end();
    quality_on = builder.checkbox_group_begin(ROW_NEW, String("Quality level:"));
    quality_on->balloon_help_set("Quality Level",
        "If checked, the overall audio quality can be lowered.  Otherwise this defaults to 0.", nullptr, 0);
    quality = list_add(builder, 0, levels());
    quality->balloon_help_set("Quality Level", "The overall audio quality.  0 is best.", nullptr, 0);
    builder.container_end();
    vbr_quality_on = builder.checkbox_group_begin(ROW_NEW, String("VBR quality:"));
    vbr_quality_on->balloon_help_set("VBR Quality",
        "If checked, the VBR quality can be lowered.  Otherwise this defaults to 0.", nullptr, 0);
    vbr_quality = list_add(builder, 0, levels());
    vbr_quality->balloon_help_set("VBR Quality", "The overall quality for VBR mode.  0 is best.", nullptr, 0);
    builder.container_end();
    builder.container_end();

    builder.group_begin(ROW_NEW, String("Other"));
    compatibility = check_add(builder, ROW_NEW, "Compatibility mode", "Compatibility Mode",
        "If checked, there is a 7680 bit limitation on total frame size.  This results in many wasted bits "
        "for high "
        "bitrate encodings but will ensure strict ISO compatibility.  This compatibility might be important "
        "for "
        "older hardware players.");
    builder.container_end();
    buttons_standard_add(standard_buttons::OK_DEFAULT);
    keep_values_set(true);

    select_or(bitrate, options.mp3_bitrate, 320);
    // A list whose check box is off shows the choice it offers first, not the default it stands for.
    stereo_on->checked_set(options.mp3_stereo != 1, 0);
    // With the box off the stored value is 1, so the list shows Joint Stereo. An unknown stored
    // value leaves the box on and also falls back to Joint Stereo.
    select_or(stereo, stereo_on->checked_get() ? options.mp3_stereo : 1, 1);
    // The default, -1, means CBR, yet the list then shows VBR/new, so ticking the box offers a
    // real change at once. Left unticked, apply() stores -1 again and ignores the list.
    mode_on->checked_set(options.mp3_bitmode != -1, 0);
    select_or(mode, mode_on->checked_get() ? options.mp3_bitmode : 3, 3);
    // Level 0 is both the default and an entry of the list, so no substitute is needed: 4 shows a
    // ticked box and level 4, 0 an unticked box and level 0. Ticking the box and choosing 0
    // therefore reopens unticked, with the same meaning.
    quality_on->checked_set(options.mp3_quality != 0, 0);
    select_or(quality, options.mp3_quality, 0);
    vbr_quality_on->checked_set(options.mp3_vbr_quality != 0, 0);
    select_or(vbr_quality, options.mp3_vbr_quality, 0);
    compatibility->checked_set(options.mp3_compatibility, 0);
}

Mp3SettingsDialog::~Mp3SettingsDialog() = default;

void Mp3SettingsDialog::apply()
{
    // The bitrate has no check box, so the default of 320 is applied here when the list yields no
    // positive id.
    m_options.mp3_bitrate = id_of(bitrate) > 0 ? id_of(bitrate) : 320;
    // The value stored for an unticked box must equal the one the constructor compares against (1
    // for stereo, -1 for the bitrate mode, 0 for both quality levels). Otherwise a setting left at
    // its default would reopen as ticked.
    m_options.mp3_stereo = stereo_on->checked_get() ? id_of(stereo) : 1;
    m_options.mp3_bitmode = mode_on->checked_get() ? id_of(mode) : -1;
    m_options.mp3_quality = quality_on->checked_get() ? id_of(quality) : 0;
    m_options.mp3_vbr_quality = vbr_quality_on->checked_get() ? id_of(vbr_quality) : 0;
    m_options.mp3_compatibility = compatibility->checked_get();
}

bool Mp3SettingsDialog::ok_pressed()
{
    apply();
    return false;
}

void encoder_settings_show(Window& owner, CdRipper& ripper)
{
    // Only WAV and FLAC are turned away, before a dialog is built; any other encoder value opens
    // the MP3 settings.
    if (ripper.encoder == RIP_ENCODER_WAV || ripper.encoder == RIP_ENCODER_FLAC) {
        const std::string text = std::string("The ") + (ripper.encoder == RIP_ENCODER_WAV ? "WAV" : "FLAC")
            + " encoder does not have any settings.";
        message_box_show(String("Error"), String(text.c_str()), 0, &owner, message_flags::ICON_ERROR);
        return;
    }
    Mp3SettingsDialog dialog(ripper.options);
    (void)dialog.run_modal(&owner, String("MP3 Encoder Settings"));
}

// ---- The variable chooser and the drive report ------------------------------------------------------

void variable_insert(Window& owner, EditboxControl& format)
{
    // The brackets are part of the text inserted into the format. The position in this array is
    // the index that the chooser hands back.
    static const char* const VARIABLES[]
        = { "[album]", "[artist]", "[genre]", "[title]", "[track]", "[year]" };
    std::vector<String> entries;
    for (const char* variable : VARIABLES)
        entries.emplace_back(variable);
    int32_t chosen = -1;
    if (!list_choice_show(&owner, String("Insert Variable"),
            String("Choose which variable you would like to insert into the filename format."), entries,
            chosen))
        return;
    // The index starts at -1 and is checked against both ends before use, so a chooser confirmed
    // without a selection inserts nothing.
    if (chosen < 0 || chosen >= int32_t(entries.size()))
        return;
    // The variable takes the place of whatever is selected in the format field; the rest of the
    // format stays.
    format.selection_replace(entries[size_t(chosen)]);
}

void drive_info_show(Window& owner, CdRipper& ripper)
{
    String report;
    String error;
    wnd::BusyIndicator busy;
    busy.start();
    const bool built = ripper.drive_info(report, error);
    // The busy state ends before either window opens, so the user does not face a message or the
    // report while the program still shows itself as busy.
    busy.stop();
    // A failure with an empty error text ends silently; a message appears only when the ripper
    // supplied one.
    if (!built) {
        if (!error.is_empty())
            message_box_show(String("Source Info"), error, 0, &owner, message_flags::ICON_ERROR);
        return;
    }
    (void)text_view_show(&owner, String("Source Info"), report, nullptr, 0);
}

// ---- Audio visualizer ----------------------------------------------------------------------------------

void AudioVisualizerView::data_set(const uint8_t* data, int64_t bytes)
{
    // Only the pointer is kept, so the buffer must stay valid while the view can still be painted
    // or queried.
    m_data = data;
    // One frame is four bytes, two channels of two bytes each. A partial frame at the end is
    // dropped: 1003 bytes give 250 frames. Null data or a negative size gives 0 frames, which
    // keeps column_peak() from reading the pointer.
    m_frames = data ? std::max<int64_t>(bytes, 0) / 4 : 0;
    m_first = 0;
    m_zoom = 1;
    marked = -1;
}

void AudioVisualizerView::columns_set(int32_t columns)
{
    // At least one column is kept because zoom_step() divides by this number, and a control not
    // yet laid out may have no width.
    m_columns = std::max(columns, 1);
}

void AudioVisualizerView::first_set(int64_t frame)
{
    // The view may start as late as the last frame, which leaves the columns to its right empty.
    // The inner max() keeps the upper bound at 0 when there is no audio, as clamp needs bounds in
    // order.
    m_first = std::clamp<int64_t>(frame, 0, std::max<int64_t>(m_frames - 1, 0));
}

void AudioVisualizerView::zoom_step(bool forward, int32_t x)
{
    // Zoom counts the frames per pixel column, so the widest view is the one where the recording
    // about fills the width: 100000 frames over 800 columns give at most 125. Recordings shorter
    // than the width stay at 1.
    const int64_t most = std::max<int64_t>(m_frames / m_columns, 1);
    const int64_t old = m_zoom;
    // Forward means more frames per column, a wider view. Rounding lets small values move: 1 goes
    // to 2, then 3, then 5, and back through 3 and 2 to 1. Truncation would leave 1 stuck at 1.
    const int64_t wanted = std::llround(double(m_zoom) * (forward ? 1.5 : 0.66666667));
    m_zoom = std::clamp<int64_t>(wanted, 1, most);
    // Keeps the frame under the pointer in place. With first 1000, zoom 2 and x 100 the pointer is
    // on frame 1200; at zoom 3 the start becomes 900, and 900 + 100 * 3 is 1200 again. Near either
    // end first_set() clamps the start and the frame shifts.
    if (m_zoom != old)
        first_set(m_first + (old - m_zoom) * x);
}

int32_t AudioVisualizerView::column_peak(int32_t column, int32_t channel) const
{
    const int64_t start = m_first + int64_t(column) * m_zoom;
    // A column past the end of the audio gets an end at or below its start, so the loop does not
    // run and the peak is 0.
    const int64_t end = std::min(start + m_zoom, m_frames);
    int32_t peak = 0;
    for (int64_t frame = start; frame < end; ++frame) {
        // Channel must be 0 or 1; it selects the first or second sample of the four-byte frame.
        const uint8_t* at = m_data + frame * 4 + channel * 2;
        // The sample is put together from single bytes, low byte first, so neither the buffer's
        // alignment nor the machine's byte order matters. Bytes 00 80 give -32768, which is held
        // in 32 bits so that abs() can return 32768.
        const int32_t value = int16_t(uint16_t(at[0] | at[1] << 8));
        // Magnitudes are compared but the signed value is kept, so the caller knows which way to
        // draw. On a tie the earlier sample wins: 5, -9, 9 gives -9.
        if (std::abs(value) > std::abs(peak))
            peak = value;
    }
    return peak;
}

AudioVisualizerControl::AudioVisualizerControl()
{
    type_set(CONTROL_TYPE_PLAIN);
    name_set("Visualizer");
}

AudioVisualizerControl::~AudioVisualizerControl() = default;

void AudioVisualizerControl::scroll_metrics_update()
{
    // The width is passed on before the scrollbar test, because the view needs it for zooming even
    // when no scrollbar is attached.
    view.columns_set(bounds_get().width());
    if (!scrollbar)
        return;
    // A page is the number of frames visible at once, 800 columns at zoom 125 being 100000. The
    // product is formed in 64 bits and cut to the int32_t range for the scrollbar.
    const int64_t page = std::max<int64_t>(int64_t(view.columns()) * view.zoom(), 1);
    scrollbar->state_set(0, int32_t(std::max<int64_t>(view.frame_count() - 1, 0)),
        int32_t(std::min<int64_t>(page, INT32_MAX)), int32_t(view.first()));
    scrollbar->page_distance_set(int32_t(std::min<int64_t>(page, INT32_MAX)));
    // One line step is a sixteenth of the page, but at least one frame, so that scrolling still
    // moves in a very narrow view.
    scrollbar->line_distance_set(int32_t(std::max<int64_t>(page / 16, 1)));
}

void AudioVisualizerControl::scrolled(int32_t value)
{
    // The scrollbar's range is in frames, so its value is used directly as the first visible
    // frame.
    view.first_set(value);
    // The mark is a column, not a frame, and after scrolling it would stand for different audio;
    // it returns with the next mouse move.
    view.marked = -1;
    invalidate();
}

void AudioVisualizerControl::layout()
{
    Control::layout();
    // Runs after the base layout so that the page is computed from the new width.
    scroll_metrics_update();
}

void AudioVisualizerControl::paint(Canvas& canvas)
{
    const Rect area = bounds_get();
    rect_fill(canvas, area, Color(VISUALIZER_BACKGROUND));
    if (view.frame_count() == 0 || area.width() <= 0 || area.height() <= 0)
        return;
    // Taken again from the area being painted, so the loop below covers exactly this width.
    view.columns_set(area.width());
    // Drawn before the waveform, so the wave stays visible on top of the mark. The range check
    // covers a mark left from a wider layout.
    if (view.marked >= 0 && view.marked < view.columns())
        rect_fill(canvas, Rect { area.left + view.marked, area.top, area.left + view.marked, area.bottom },
            Color(VISUALIZER_MARK));
    // Each channel gets half the height, rounded up. For a height of 201, half is 101, the first
    // centre lies 50 below the top, and h, the length of a full-scale bar, is 51.
    const int32_t half = (area.height() + 1) / 2;
    for (int32_t channel = 0; channel < 2; ++channel) {
        const int32_t top = area.top + channel * half;
        const int32_t centre = top + half / 2;
        const int32_t h = (half + 1) / 2;
        for (int32_t x = 0; x < view.columns(); ++x) {
            const int32_t value = view.column_peak(x, channel);
            if (value == 0)
                continue;
            // Vertical positions grow downwards, so positive peaks are subtracted and rise above
            // the centre. With h at 50, a value of 16384 ends 25 above it and -32768 ends 50
            // below.
            int32_t end = centre - int32_t(int64_t(value) * h / 32768);
            // The division drops small peaks to 0: a value of 100 with h at 50 would end on the
            // centre itself. Moving it by one keeps quiet sound distinct from silence, which draws
            // nothing; the next test does the same below the centre.
            if (value > 0 && end >= centre)
                end = centre - 1;
            if (value < 0 && end <= centre)
                end = centre + 1;
            rect_fill(canvas,
                Rect { area.left + x, std::min(centre, end), area.left + x, std::max(centre, end) },
                Color(VISUALIZER_WAVE));
        }
        // The signed peak of the marked column is written after that channel's wave, so the bars
        // do not cover the number.
        if (view.marked >= 0 && view.marked < view.columns()) {
            const std::string text = std::to_string(view.column_peak(view.marked, channel));
            canvas.text_color_set(Color(0xFFFFFF));
            canvas.text_out_plain(area.left + 2, top + 2, text.c_str(), int32_t(text.size()));
        }
    }
}

bool AudioVisualizerControl::wheel(int32_t x, int32_t y, double delta)
{
    (void)y;
    // A positive delta widens the view. The pointer position is made relative to the control
    // because zoom_step() counts columns from its left edge.
    view.zoom_step(delta > 0, x - bounds_get().left);
    // Zooming changes both the page size and the first frame, so the scrollbar is brought up to
    // date after the view.
    scroll_metrics_update();
    invalidate();
    return true;
}

bool AudioVisualizerControl::mouse_move(int32_t x, int32_t y, uint32_t flags)
{
    (void)y;
    (void)flags;
    // Stored as a column relative to the control; paint() leaves out values outside the view's
    // columns.
    view.marked = x - bounds_get().left;
    invalidate();
    return true;
}

void AudioVisualizerControl::mouse_leave()
{
    view.marked = -1;
    invalidate();
}

namespace {

// Null by default. before_modal() calls it with the window and its control, after the base class
// has done its own preparation.
AudioVisualizerShownHook g_visualizer_hook = nullptr;

class AudioVisualizerWindow : public DialogWindow {
public:
    AudioVisualizerWindow()
    {
        icon_set(ripper_picture_get(RipperPicture::RipCd));
        size_default_fraction_set(0.8);
        keep_values_set(true);
        m_visualizer = new AudioVisualizerControl();
        builder_get().control_add(m_visualizer, ROW_NEW | ROW_STRETCH_VERTICAL);
        // The control's scrollbar pointer stays null until this line, which is why
        // scroll_metrics_update() tests it.
        m_visualizer->scrollbar = builder_get().scrollbar_add(ROW_NEW);
    }
    AudioVisualizerControl& visualizer() { return *m_visualizer; }
    void scrollbar_changed(ScrollbarControl* bar, int32_t value) override
    {
        // Other scrollbars of the window are ignored; only the one added in the constructor moves
        // the waveform.
        if (bar == m_visualizer->scrollbar)
            m_visualizer->scrolled(value);
    }
    void after_layout() override
    {
        DialogWindow::after_layout();
        // Repeated once the whole window has been laid out, so that the scrollbar reflects the
        // control's final width.
        m_visualizer->scroll_metrics_update();
    }
    void before_modal() override
    {
        DialogWindow::before_modal();
        if (g_visualizer_hook)
            g_visualizer_hook(*this, *m_visualizer);
    }

private:
    AudioVisualizerControl* m_visualizer = nullptr;
};

} // namespace

void audio_visualizer_shown_hook_set(AudioVisualizerShownHook hook)
{
    g_visualizer_hook = hook;
}

void audio_visualizer_show(Window& owner, const uint8_t* data, int64_t bytes, const char* stage)
{
    AudioVisualizerWindow window;
    // The samples are set before the modal loop, so the first layout already computes the scroll
    // range from the real frame count. The buffer is not copied and must stay valid until this
    // function returns; stage must not be null, as it is appended to a std::string.
    window.visualizer().view.data_set(data, bytes);
    (void)window.run_modal(&owner, String((std::string("Audio Visualizer - ") + stage).c_str()));
}
