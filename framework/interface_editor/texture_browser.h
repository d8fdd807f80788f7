#pragma once
// The texture browser, from which a surface picks one of the stock textures: every texture as a tiled
// sample with its name, four to a row, sorted by name. A click selects, a double click selects and
// ends as OK does, a letter selects the first texture whose name starts with it. The browser's
// position is kept in globals.ini [StockTexturePicker] WindowPosition.
//
// Textures are known by their stock number (1..count, as a surface stores it); the browser answers -1
// when nothing was chosen.
//
// Also here: the preview refresh request of the Interface Editor's live preview, which folds any number
// of requests made before the refresh runs into one.

#include "framework/controls/control.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/drawing/surface.h"

#include <functional>
#include <memory>
#include <vector>

inline constexpr int32_t COMMAND_TEXTURE_USAGE = 11514;
inline constexpr int32_t COMMAND_PREVIEW_REFRESH = 1936;

// One option of the browser in display order: the texture's number and its label (its name).
struct TextureOptionEntry {
    int32_t index = 0;
    String label;
};

// The option texts "%3d:%s" of textures first..first+count-1, sorted by the name after the ":" (case-
// sensitive, by byte value), and split back into number and label.
std::vector<TextureOptionEntry> texture_options_build(
    int32_t first, int32_t count, const std::function<String(int32_t)>& name_of);
// The options of the installed stock textures.
std::vector<TextureOptionEntry> stock_texture_options();
// The position of the first option whose label starts with the letter of a key code ('A'..'Z', the code
// of b and B alike; the label compared without regard to case); -1 for any other key or when no label
// starts with it.
int32_t texture_option_for_key(const std::vector<TextureOptionEntry>& options, int32_t key);

// The text of the "Usage" command for a texture: the skin elements whose surface shows it.
String texture_usage_text(int32_t index);

class TextureBrowser;

// One option: a sample of the texture tiled over its rectangle, its label under it. The sample's
// background is the texture's average colour; the label and the focus frame are that colour made very
// light on a dark texture and dark on a light one.
class StockTextureOption : public Control {
public:
    StockTextureOption(TextureBrowser& browser, int32_t position, int32_t index, const String& label);

    int32_t position_get() const { return m_position; }
    int32_t index_get() const { return m_index; }
    const String& label_get() const { return m_label; }
    bool is_selected() const { return m_selected; }
    void selected_set(bool on);
    // The colours the option paints with, from its texture.
    Color sample_background_get() const { return m_background; }
    Color sample_text_get() const { return m_text; }

    int32_t width_preferred_get() override;
    int32_t height_preferred_get(int32_t width) override;
    void paint(Canvas& canvas) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_up(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_double_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool command_handle(int32_t id) override;

private:
    int32_t sample_side() const;

    TextureBrowser& m_browser;
    int32_t m_position = 0;
    int32_t m_index = 0;
    String m_label;
    Surface m_sample;
    Color m_background { 0xFFFFFFu };
    Color m_text { 0u };
    bool m_selected = false;
    bool m_pressed = false;
};

class TextureBrowser : public DialogWindow {
public:
    // The title is "Texture Browser", followed by " - " and the subject when one is given.
    explicit TextureBrowser(const String& subject = String());
    ~TextureBrowser() override;

    // Shows the browser modally with the current texture selected; the chosen texture after OK (or a
    // double click), -1 after Cancel, closing, or OK with nothing selected.
    int32_t run(WindowBase* owner, int32_t current);

    // ---- Queries and commands (for the options and for tests) ----
    const std::vector<TextureOptionEntry>& entries_get() const { return m_entries; }
    int32_t option_count() const { return int32_t(m_options.size()); }
    StockTextureOption* option_get(int32_t position) const;
    // The selected option's position, or -1.
    int32_t selection_get() const { return m_selection; }
    void option_select(int32_t position);
    // A letter key: selects the first option starting with it; false for other keys.
    bool letter_select(int32_t key);
    // Ends the browser as OK does.
    void accept();
    // Called when the modal run starts (tests drive the browser from here).
    std::function<void(TextureBrowser&)> on_start;

    void before_modal() override;
    bool key_unhandled(int32_t key, uint32_t modifiers) override;

private:
    void options_build(int32_t current);

    String m_subject;
    std::vector<TextureOptionEntry> m_entries;
    std::vector<StockTextureOption*> m_options; // owned by the builder
    int32_t m_selection = -1;
};

// A hook tests use to drive every texture browser: called as its modal run starts (null: none).
void texture_browser_start_hook_set(void (*hook)(TextureBrowser&));

// The live preview's refresh: requests are remembered until the posted refresh command runs; any number
// of them makes one refresh, which is a full one when any request asked for that (or when no layout
// exists yet).
class PreviewRefresh {
public:
    // Posts the refresh command; the preview window's command handler calls serve.
    std::function<void()> post;
    // Runs the refresh; `full` rebuilds the layout of every sample.
    std::function<void(bool full)> refresh;

    void request(bool full);
    // The refresh command arrived: refreshes once when one is pending. True when it refreshed.
    bool serve(bool has_layout);
    bool is_pending() const { return m_pending; }

private:
    bool m_pending = false;
    bool m_full = false;
};
