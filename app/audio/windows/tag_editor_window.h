#pragma once
// "ID3 Tag Editor": the tags of one song file shown and edited through SongTagFile, its file and audio
// properties, and the MP3 analyser's report of an MP3 file. Save writes only the fields the user
// changed; a failed save keeps the window open with the edited values.

#include "app/audio/tags/song_tag_file.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

class BarDrawerControl;
class ButtonControl;
class ComboboxControl;
class EditboxControl;

class TagEditorWindow : public DialogWindow {
public:
    inline static constexpr int32_t COMMAND_ANALYZE = 100;
    // The analysis state: not an MP3 file, analysis possible, analysed.
    enum AnalysisState : int32_t { ANALYSIS_NONE = 0, ANALYSIS_POSSIBLE = 1, ANALYSIS_DONE = 2 };

    TagEditorWindow();
    ~TagEditorWindow() override;

    // Loads the song (a narrow path, or UTF-16) into the fields; false after its message (owner: the
    // window the message stands over) when the file is missing or empty or its tags cannot be read.
    bool song_load(WindowBase* owner, const String& path);
    bool song_load_wide(WindowBase* owner, const String& path_wide);

    // Runs the MP3 analyser on the file into the results text (only in ANALYSIS_POSSIBLE).
    void analyze();
    // Writes the changed fields back to the file; false after "Failed to save changes.".
    bool save();
    int32_t analysis_state_get() const { return m_analysis; }
    // The number of fields the last save wrote.
    int32_t fields_saved_get() const { return m_fields_saved; }

    EditboxControl* file_field = nullptr;
    BarDrawerControl* pages = nullptr;
    EditboxControl* title = nullptr;
    EditboxControl* artist = nullptr;
    EditboxControl* album = nullptr;
    ComboboxControl* genre = nullptr;
    EditboxControl* comment = nullptr;
    EditboxControl* track = nullptr;
    EditboxControl* year = nullptr;
    EditboxControl* size = nullptr;
    EditboxControl* created = nullptr;
    EditboxControl* modified = nullptr;
    EditboxControl* length = nullptr;
    EditboxControl* bitrate = nullptr;
    EditboxControl* sample_rate = nullptr;
    EditboxControl* channels = nullptr;
    EditboxControl* results = nullptr;
    ButtonControl* analyze_button = nullptr;
    ButtonControl* save_button = nullptr;

    // Tests watch the window once it shows (null: none).
    using ShownHook = void (*)(TagEditorWindow& window);
    static void shown_hook_set(ShownHook hook);

protected:
    bool command(int32_t id, os::LParam argument) override;
    bool ok_pressed() override;
    void before_modal() override;

private:
    // The values shown at load, to find what the user changed.
    struct Shown {
        String title, artist, album, genre, comment; // UTF-16
        uint32_t track = 0, year = 0;
    };

    SongTagFile m_tags;
    String m_path; // UTF-16
    Shown m_shown;
    int32_t m_analysis = ANALYSIS_NONE;
    int32_t m_fields_saved = 0;
};
