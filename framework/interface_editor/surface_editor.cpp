/*
 * Builds and runs a modal editor for a Surface: its colors, its image, the image's size, offsets
 * and brightness, with a live preview. The controls hold the working state. A Surface is unpacked
 * into a SurfaceFields record, fields_put writes that record to the controls, and fields_get reads
 * it back whenever a preview, a command or the final result is needed. Edits reach refresh through
 * the notification handlers or through command, and refresh redraws the preview and enables the
 * controls that apply. form_build must run before the fields are read or written, and fields_load
 * sees to that. The caller's Surface changes only after OK.
 */
#include "framework/interface_editor/surface_editor.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/pickers/color_control.h"
#include "framework/dialogs/pickers/font_field.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/drawing/color.h"
#include "framework/interface_editor/interface_preview_link.h"
#include "framework/interface_editor/surface_swatch.h"
#include "framework/skins/skin_textures.h"
#include "framework/window/framework_worker.h"
#include "framework/window/menu.h"

#include <cmath>
#include <cstdio>

namespace {

// Each row is command id, target color, source color, swap flag, with colors numbered from 1.
// Source 0 means the image's average color, so { 11236, 2, 0, false } sets color 2 to the average
// and { 11253, 2, 3, false } copies color 3 into color 2. The first four rows must stay in target
// order, because form_build takes COLOR_COMMANDS[i] for the Average button of color i + 1. A swap
// is listed once per pair, with the lower number as target.
const SurfaceColorCommand COLOR_COMMANDS[] = {
    { 11234, 1, 0, false },
    { 11236, 2, 0, false },
    { 11237, 3, 0, false },
    { 11241, 4, 0, false },
    { 11242, 1, 2, false },
    { 11243, 1, 3, false },
    { 11244, 1, 4, false },
    { 11246, 2, 1, false },
    { 11253, 2, 3, false },
    { 11254, 2, 4, false },
    { 11260, 3, 1, false },
    { 11262, 3, 2, false },
    { 11264, 3, 4, false },
    { 11266, 4, 1, false },
    { 11267, 4, 2, false },
    { 11270, 4, 3, false },
    { 11353, 1, 2, true },
    { 11354, 1, 3, true },
    { 11355, 1, 4, true },
    { 11356, 2, 3, true },
    { 11357, 2, 4, true },
    { 11358, 3, 4, true },
};

const char* const SECTION = "SurfaceEditorWindow";

// A null box reads as an empty string, so callers need no check of their own.
String editbox_text(EditboxControl* box)
{
    return box ? box->text_get() : String();
}

// Rounds to the nearest integer, so 2.5 gives 3, and a null box gives 0. The clamp comes before
// the rounding so that the result fits both a 32-bit long and int32_t: 1e12 becomes 2147483647
// instead of overflowing.
int32_t editbox_int(EditboxControl* box)
{
    return box ? int32_t(std::lround(std::clamp(box->number_get(), -2147483647.0, 2147483647.0))) : 0;
}

void editbox_int_set(EditboxControl* box, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and a terminator, so 24 bytes are
    // enough.
    char text[24];
    std::snprintf(text, sizeof text, "%d", value);
    (void)box->text_set(text);
}

// A small dialog of the editor: a description, then fields, then OK and Cancel.
class ToolDialog : public DialogWindow {
public:
    ToolDialog() { size_default_set(50, 10); }
};

// Adds a labelled numeric box on a new row. The starting value is passed as text, so it shows
// exactly as written, for example "1.0" rather than a formatted number. The returned pointer is
// for further setup and reading; callers here do not delete it.
EditboxControl* number_field_add(
    DialogBuilder& builder, const char* label, double minimum, double maximum, double step, const char* text)
{
    EditboxControl* field = builder.editbox_add(ROW_NEW);
    field->label_set(String(label));
    field->range_set(minimum, maximum);
    field->step = step;
    (void)field->text_set(text);
    return field;
}

} // namespace

// Returns a row of the static table, so the pointer stays valid for the whole run, or null when
// the id is not a color command. Id 0 has no row, which button_pressed relies on.
const SurfaceColorCommand* surface_color_command_find(int32_t command)
{
    for (const SurfaceColorCommand& row : COLOR_COMMANDS)
        if (row.command == command)
            return &row;
    return nullptr;
}

// ---- The effect and font dialogs ----

bool lighting_effect_dialog_run(Window* owner, LightingEffect effect, Color& base, int32_t values[3])
{
    // One numeric box of the form; initial is text because it is put into the box as it stands.
    struct Field {
        const char* label;
        double minimum, maximum;
        const char* initial;
        const char* tip_title;
        const char* tip;
    };
    // The fixed content of one effect's dialog. Only the first count entries of fields are used;
    // the rest are zero-initialized and must not be turned into controls.
    struct Form {
        const char* caption;
        const char* text;
        Field fields[3];
        int32_t count;
    };
    // Indexed directly by the LightingEffect value, so the rows must keep the order of that enum,
    // and a new effect needs a row at its own index.
    static const Form FORMS[] = {
        { "Cylinder Effect", "This will create a horizontal cylinder effect.",
            { { "Brightness (1-99):", 1, 255, "20", "Brightness",
                "The brightness of the shiny part of the cylinder, relative to the chosen color." } },
            1 },
        { "Dome Effect", "This will create a dome or bowl effect.",
            { { "Brightness (1-99):", -99, 99, "25", "Brightness",
                "The brightess of the center, relative to the edges.  This should be positive for a dome, "
                "negative for "
                "a bowl." } },
            1 },
        { "Pyramid Effect", "This will create a pyramid effect.",
            { { "Brightness (1-99):", 1, 255, "20", "Brightness",
                "The brightness of the lighting effect.  The top face of the pyramid will be brighter, the "
                "bottom face "
                "will be darker." } },
            1 },
        { "Split Effect", "This will create a split effect.",
            { { "Brightness/top (1-99):", 1, 255, "20", "Brightness/Top",
                  "The brightness of the top edge, relative to the chosen color." },
                { "Darkness/middle (1-99):", 1, 255, "10", "Brightness/Middle",
                    "The darkness of the center split, relative to the chosen color." },
                { "Darkness/bottom (1-99):", 1, 255, "30", "Brightness/Bottom",
                    "The darkness of the bottom edge, relative to the chosen color." } },
            3 },
    };
    const Form& form = FORMS[int32_t(effect)];
    ToolDialog dialog;
    DialogBuilder& builder = dialog.builder_get();
    builder.description_add(String(form.text));
    builder.text_add(ROW_NEW, String("Color:"));
    ColorControl* color = builder.color_add(0);
    color->name_set("Color");
    // A color in the clipboard text becomes the starting color. If the text does not parse, or
    // parses as no color, the control keeps its own default.
    Color clipboard;
    if (clipboard.from_clipboard_text() && !clipboard.is_none())
        color->color_set(clipboard, color_set_flags::NO_UNDO | color_set_flags::NO_NOTIFY);
    EditboxControl* fields[3] = {};
    for (int32_t i = 0; i < form.count; ++i) {
        const Field& f = form.fields[i];
        fields[i] = number_field_add(builder, f.label, f.minimum, f.maximum, 5, f.initial);
        fields[i]->balloon_help_set(f.tip_title, f.tip, nullptr, 0);
    }
    dialog.buttons_standard_add(standard_buttons::OK_DEFAULT);
    // On cancel the function leaves before touching base or values, so the caller's variables keep
    // what they held.
    if (dialog.run_modal(owner, String(form.caption)) != DIALOG_RESULT_OK)
        return false;
    base = color->color_get();
    // All three values are written, with 0 for those the form has no box for. With the initial
    // entries, Split yields 20, 10, 30 and Cylinder yields 20, 0, 0. The boxes must be read here,
    // while the local dialog still exists.
    for (int32_t i = 0; i < 3; ++i)
        values[i] = i < form.count ? editbox_int(fields[i]) : 0;
    return true;
}

// Shows the face passed in as the starting choice and replaces it after OK. The result is true
// only if a face was really chosen: OK with an empty field returns false, though face has by then
// been overwritten with the empty string. Cancel leaves face alone.
bool all_fonts_dialog_run(Window* owner, String& face)
{
    ToolDialog dialog;
    DialogBuilder& builder = dialog.builder_get();
    builder.description_add(
        String("This will set the Control Font, Caption Font, Menu Bar Font, and Menu Font."));
    auto* field = new FontField();
    builder.control_add(field, ROW_NEW);
    field->name_set("Face");
    (void)field->value_set(Var(face));
    dialog.buttons_standard_add(standard_buttons::OK_DEFAULT);
    if (dialog.run_modal(owner, String("Set All Fonts")) != DIALOG_RESULT_OK)
        return false;
    Var chosen;
    field->value_get(chosen);
    face = chosen.to_string();
    return !face.is_empty();
}

// ---- SurfaceEditor ----

SurfaceEditor::SurfaceEditor()
{
    size_default_set(70, 34);
    // run reads the controls after run_modal has returned, so they must still hold their values
    // once the window has closed.
    keep_values_set(true);
    help_topic_set(String(), String("surface editor"));
    position_place_set(String(SECTION), String("WindowPos"));
}

SurfaceEditor::~SurfaceEditor()
{
    // The menu bar is a member and is destroyed before the base class destructor runs, so it is
    // detached first; otherwise the window would be left pointing at a dead menu. The controls are
    // likewise cleared while this object is still a SurfaceEditor.
    menu_bar_set(nullptr);
    controls_clear();
}

// Creates the controls and menus once; later calls return at once, so loading another Surface
// reuses the same form. The order of the add calls is the layout: ROW_NEW starts a row and 0
// continues the current one.
void SurfaceEditor::form_build()
{
    if (m_built)
        return;
    m_built = true;
    DialogBuilder& builder = builder_get();
    builder.group_begin(ROW_NEW, String("Color"));
    m_color_type = builder.combobox_fixed_add(ROW_NEW);
    m_color_type->name_set("ColorType");
    m_color_type->label_set(String("Color type:"));
    // The list order comes from SURFACE_COLOR_TYPE_ORDER, while the type itself is stored as the
    // entry's id. Selection and reading therefore go by id, and the display order can change
    // without altering what is saved.
    for (const int32_t type : SURFACE_COLOR_TYPE_ORDER)
        m_color_type->entry_add(String(surface_color_type_name(type)), type, String(), 0);
    m_color_type->balloon_help_set("Color Type",
        "This specifies whether or not the Surface uses a solid color or a color gradient.  "
        "Even when using an image, this will affect the appearance of the Surface's border.",
        nullptr, 0);
    for (int32_t i = 0; i < 4; ++i) {
        m_color_labels[i] = builder.text_add(ROW_NEW, String(surface_color_label(0, i + 1)));
        m_colors[i] = builder.color_add(0);
        m_colors[i]->change_command_set(surface_command::COLOR_CHANGED);
        char name[24];
        std::snprintf(name, sizeof name, "Color%d", i + 1);
        m_colors[i]->name_set(name);
        m_averages[i] = builder.button_add(0, String("Average"));
        // Depends on the first four table rows being the average commands for colors 1 to 4. The
        // click returns through button_pressed, which recognizes the id and passes it to command.
        m_averages[i]->command_set(BUTTON_CLICK, COLOR_COMMANDS[i].command);
        m_averages[i]->balloon_help_set("Average", "Set the color to the image's average.", nullptr, 0);
    }
    builder.container_end();

    builder.group_begin(ROW_NEW, String("Image"));
    m_image_type = builder.combobox_fixed_add(ROW_NEW);
    m_image_type->name_set("ImageType");
    m_image_type->label_set(String("Image type:"));
    // The ids are the image type values and do not follow the display order: Tile is 3, Center 2
    // and Stretch 1. The browse commands use the id 3 to turn None into Tile.
    m_image_type->entry_add(String("None"), 0, String(), 0);
    m_image_type->entry_add(String("Tile"), 3, String(), 0);
    m_image_type->entry_add(String("Center"), 2, String(), 0);
    m_image_type->entry_add(String("Stretch"), 1, String(), 0);
    m_image_type->balloon_help_set("Image Type",
        "This specifies whether or not the Surface will draw an image.\r\n\r\nNone - no image is used, only "
        "a solid "
        "color or color gradient.\r\nTile - the image is tiled across the entire surface.\r\nCenter - the "
        "image is "
        "centered in the surface.\r\nStretch - the image is stretched to fit the entire surface.",
        nullptr, 0);
    m_use_stock = builder.radio_add(ROW_NEW, String("Use stock texture:"));
    // Both image source radios are in group 1 although they stand on different rows, which makes
    // them alternatives to each other.
    m_use_stock->group_set(1);
    m_texture = new TextureControl();
    builder.control_add(m_texture, 0);
    m_texture->name_set("Texture");
    m_texture->balloon_help_set("Stock Texture", "Choose a Corvane stock texture.", nullptr, 0);
    m_browse = builder.button_add(0, String("Browse"));
    m_browse->command_set(BUTTON_CLICK, surface_command::BROWSE_TEXTURE);
    m_browse->balloon_help_set("Browse", "Browse the stock textures.", nullptr, 0);
    m_use_file = builder.radio_add(ROW_NEW, String("Use image file:"));
    m_use_file->group_set(1);
    m_file = new FileField();
    builder.control_add(m_file, 0);
    m_file->name_set("ImageFile");
    // The filter is handed over by address, so it has static storage and outlives any field that
    // refers to it.
    static const String IMAGE_FILTER("Image Files (*.bmp;*.gif;*.jpg;*.png and "
                                     "others)|*.bmp;*.gif;*.jpg;*.png;*.jpeg;*.tif;*.tiff;*.webp");
    m_file->filter_set(&IMAGE_FILTER);
    const char* const size_labels[2] = { "Alter width:", "Alter height:" };
    const char* const size_tips[2] = { "The image width in pixels, or a percentage of the surface width.  "
                                       "When specifying a percentage, make sure "
                                       "the last character is the percent (%) character.",
        "The image height in pixels, or a percentage of the surface height.  When specifying a percentage, "
        "make "
        "sure the last character is the percent (%) character." };
    for (int32_t i = 0; i < 2; ++i) {
        m_alter[i] = builder.checkbox_add(ROW_NEW, String(size_labels[i]));
        m_sizes[i] = builder.editbox_add(0);
        m_sizes[i]->name_set(i == 0 ? "Width" : "Height");
        m_sizes[i]->limit_set(8);
        m_sizes[i]->balloon_help_set(size_labels[i], size_tips[i], nullptr, 0);
        m_percent[i] = builder.button_add(0, String("%"));
        // Both percent buttons carry the same command id, so the id cannot tell width from height.
        // button_pressed compares the control pointers instead.
        m_percent[i]->command_set(BUTTON_CLICK, surface_command::PERCENT_TOGGLE);
        m_percent[i]->balloon_help_set("%", "Toggle between pixel mode and percentage mode.", nullptr, 0);
    }
    const char* const offset_labels[3] = { "Tile offset X:", "Y:", "Tile offset delta:" };
    for (int32_t i = 0; i < 3; ++i) {
        // Only the Y box (index 1) continues the current row, which puts it beside Tile offset X;
        // the delta gets a row of its own.
        m_offsets[i] = builder.editbox_add(i == 1 ? 0 : ROW_NEW);
        m_offsets[i]->label_set(String(offset_labels[i]));
        m_offsets[i]->name_set(i == 0 ? "OffsetX" : i == 1 ? "OffsetY" : "OffsetDelta");
        m_offsets[i]->range_set(-9999, 9999);
    }
    m_brightness = number_field_add(builder, "Brightness:", 0, 2, 0.05, "1.0");
    m_brightness->name_set("Brightness");
    builder.container_end();

    builder.text_add(ROW_NEW, String("Surface Preview"));
    m_preview = new SurfaceSwatch();
    m_preview->name_set("Preview");
    builder.control_add(m_preview, ROW_NEW | ROW_STRETCH_VERTICAL);
    buttons_standard_add(standard_buttons::OK_DEFAULT | standard_buttons::HELP);

    Menu* file = m_menu_bar.menu_add(String("&File"), nullptr);
    file->option_add(String("Browse for stock texture"), surface_command::BROWSE_TEXTURE, nullptr, 0);
    file->option_add(String("Browse for image file"), surface_command::BROWSE_FILE, nullptr, 0);
    file->option_add(String("Save and exit"), surface_command::SAVE_AND_EXIT, nullptr, 0);
    file->option_add(String("Cancel and exit"), surface_command::CANCEL_AND_EXIT, nullptr, 0);
    Menu* color = m_menu_bar.menu_add(String("&Color"), nullptr);
    color->option_add(String("Adjust colors"), surface_command::ADJUST_COLORS, nullptr, 0);
    color->option_add(String("Report average color"), surface_command::AVERAGE_REPORT, nullptr, 0);
    // Each color gets a submenu made from COLOR_COMMANDS: first the average and copy commands that
    // write to it, then the swaps it takes part in.
    for (int32_t target = 1; target <= 4; ++target) {
        char title[24];
        std::snprintf(title, sizeof title, "Color %d", target);
        Menu* sub = color->submenu_add(String(title), nullptr, 0);
        if (!sub)
            continue;
        for (const SurfaceColorCommand& row : COLOR_COMMANDS) {
            if (row.source == 0 && row.target == target)
                sub->option_add(String("Set to average image color"), row.command, nullptr, 0);
            // Leaves only the copies into this color. Average rows were dealt with just above, and
            // swaps are added by the second loop so that they come after the copies.
            if (row.source == 0 || row.swap || row.target != target)
                continue;
            char text[32];
            std::snprintf(text, sizeof text, "Copy from color %d", row.source);
            sub->option_add(String(text), row.command, nullptr, 0);
        }
        for (const SurfaceColorCommand& row : COLOR_COMMANDS) {
            // A swap row is stored once per pair but belongs in the submenus of both colors, so
            // either end may match. For color 3 the rows 1-3, 2-3 and 3-4 qualify, and the label
            // names the other end: colors 1, 2 and 4.
            if (!row.swap || (row.target != target && row.source != target))
                continue;
            char text[32];
            std::snprintf(
                text, sizeof text, "Swap with color %d", row.target == target ? row.source : row.target);
            sub->option_add(String(text), row.command, nullptr, 0);
        }
    }
    Menu* effect = m_menu_bar.menu_add(String("&Effect"), nullptr);
    effect->option_add(String("&Cylinder"), surface_command::CYLINDER, nullptr, 0);
    effect->option_add(String("&Dome"), surface_command::DOME, nullptr, 0);
    effect->option_add(String("&Pyramid"), surface_command::PYRAMID, nullptr, 0);
    effect->option_add(String("&Split"), surface_command::SPLIT, nullptr, 0);
    Menu* help = m_menu_bar.menu_add(String("&Help"), nullptr);
    help->option_add(String("&Help"), surface_command::HELP, nullptr, 0);
    menu_bar_set(&m_menu_bar);
    // Called last, when the control members are all set: the notification handlers end in refresh,
    // which uses those members without null checks.
    builder.controls_window_set(this);
}

// Writes a whole record to the controls and then refreshes once. The form must already be built,
// as the control pointers are used unchecked.
void SurfaceEditor::fields_put(const SurfaceFields& fields)
{
    // While this is set, refresh returns at once. A notification raised by a half-filled form
    // would otherwise rebuild the preview from a mix of old and new values.
    m_loading = true;
    (void)m_color_type->entry_select_by_id(fields.color_type);
    (void)m_image_type->entry_select_by_id(fields.image_type);
    for (int32_t i = 0; i < 4; ++i)
        m_colors[i]->color_set(fields.colors[i], color_set_flags::NO_UNDO | color_set_flags::NO_NOTIFY);
    // Index 0 is the width and index 1 the height, matching m_alter and m_sizes.
    const bool checked[2] = { fields.width_checked, fields.height_checked };
    const String* texts[2] = { &fields.width_text, &fields.height_text };
    for (int32_t i = 0; i < 2; ++i) {
        (void)m_alter[i]->checked_set(checked[i], CHECK_QUIET);
        (void)m_sizes[i]->text_set(texts[i]->data());
    }
    editbox_int_set(m_offsets[0], fields.offset_x);
    editbox_int_set(m_offsets[1], fields.offset_y);
    editbox_int_set(m_offsets[2], fields.offset_delta);
    (void)m_brightness->text_set(fields.brightness_text.data());
    (void)m_use_file->checked_set(fields.use_image_file, CHECK_QUIET);
    (void)m_use_stock->checked_set(!fields.use_image_file, CHECK_QUIET);
    (void)m_file->text_set(fields.image_file.data());
    // Zero or a negative number means no stock texture, such as the -1 from fields_get. The list
    // then keeps its current selection.
    if (fields.stock_texture > 0)
        (void)m_texture->texture_select(fields.stock_texture);
    // Must be cleared before the call to refresh, which would otherwise do nothing.
    m_loading = false;
    refresh();
}

// The entry point for showing a Surface. It builds the form if needed, so it can be called before
// the window exists and again later with another Surface.
void SurfaceEditor::fields_load(const Surface& surface)
{
    form_build();
    SurfaceFields fields;
    surface_fields_load(surface, fields);
    fields_put(fields);
}

// Reads the present state of the controls into a new record; nothing is cached, so each call
// reflects the latest edit. Needs a built form.
SurfaceFields SurfaceEditor::fields_get() const
{
    SurfaceFields fields;
    ListboxControl& types = m_color_type->list_get();
    // With no row selected there is no id to read, so the type falls back to 0. The image type
    // does the same, which is its None entry.
    fields.color_type = types.current_index_get() >= 0 ? types.current_id_get() : 0;
    ListboxControl& images = m_image_type->list_get();
    fields.image_type = images.current_index_get() >= 0 ? images.current_id_get() : 0;
    for (int32_t i = 0; i < 4; ++i)
        fields.colors[i] = m_colors[i]->color_get();
    fields.width_checked = m_alter[0]->checked_get();
    fields.width_text = editbox_text(m_sizes[0]);
    fields.height_checked = m_alter[1]->checked_get();
    fields.height_text = editbox_text(m_sizes[1]);
    fields.offset_x = editbox_int(m_offsets[0]);
    fields.offset_y = editbox_int(m_offsets[1]);
    fields.offset_delta = editbox_int(m_offsets[2]);
    fields.brightness_text = editbox_text(m_brightness);
    fields.use_image_file = m_use_file->checked_get();
    fields.image_file = editbox_text(m_file);
    ListboxControl& textures = m_texture->list_get();
    // No selection gives -1 rather than 0 here; fields_put and the texture browser command treat
    // only positive numbers as a texture.
    fields.stock_texture = textures.current_index_get() >= 0 ? textures.current_id_get() : -1;
    return fields;
}

// Packs the controls' current state into out, through the same conversion refresh uses for the
// preview, so the saved result and the preview are made alike.
void SurfaceEditor::surface_get(Surface& out) const
{
    surface_fields_store(fields_get(), out);
}

// The captions of the four colors depend on the color type. Where a type has no label for a color,
// the null result leaves the old caption in place.
void SurfaceEditor::labels_update()
{
    const int32_t type = fields_get().color_type;
    for (int32_t i = 0; i < 4; ++i)
        if (const char* label = surface_color_label(type, i + 1))
            (void)m_color_labels[i]->text_set(label);
}

// Brings everything derived from the fields up to date: preview, enabled states and color
// captions. It does nothing during fields_put or before the form is built. It changes none of the
// edited values, so it can be called repeatedly, as command does after average_set.
void SurfaceEditor::refresh()
{
    if (m_loading || !m_built)
        return;
    const SurfaceFields fields = fields_get();
    // Built from scratch each time, so nothing from an earlier state of the form lingers in the
    // preview.
    Surface preview;
    surface_fields_store(fields, preview);
    m_preview->surface_set(preview);
    const SurfaceFieldsEnabled on = surface_fields_enabled(fields);
    for (int32_t i = 0; i < 4; ++i) {
        m_colors[i]->enabled_set(on.colors[i]);
        m_averages[i]->enabled_set(on.averages[i]);
    }
    m_use_stock->enabled_set(on.image_source);
    m_use_file->enabled_set(on.image_source);
    m_brightness->enabled_set(on.image_source);
    m_texture->enabled_set(on.stock_list);
    m_browse->enabled_set(on.stock_list);
    m_file->enabled_set(on.image_file);
    for (int32_t i = 0; i < 2; ++i) {
        m_alter[i]->enabled_set(on.alter_sizes);
        // The checkbox and its size box are enabled by separate flags, while the percent button
        // follows the size box, since it rewrites that box's text.
        const bool size_on = i == 0 ? on.width : on.height;
        m_sizes[i]->enabled_set(size_on);
        m_percent[i]->enabled_set(size_on);
    }
    for (EditboxControl* offset : m_offsets)
        offset->enabled_set(on.offsets);
    labels_update();
    // fields_load runs before run_modal has created the window, and there is nothing to repaint
    // until a handle exists.
    if (has_handle())
        invalidate();
}

// Sets one color from the average of the preview's image. The field number counts from 1, as in
// the command table, so 1 addresses m_colors[0]. Without a loaded image, or when the average is no
// color, the present color stays.
void SurfaceEditor::average_set(int32_t field)
{
    const Color average
        = m_preview->image_loaded() ? m_preview->surface_get().image_average_color_get() : COLOR_NONE;
    if (average.is_none())
        return;
    Color color = average;
    double brightness = 1.0;
    const String text = editbox_text(m_brightness);
    // The average is scaled by the brightness entered for the image. With "0.5" the lightness
    // factor is 0.5, while text that does not start with a number, or a value of exactly 1, leaves
    // the average as it is.
    if (std::sscanf(text.data(), "%lf", &brightness) == 1 && brightness != 1.0)
        color.lightness_scale(brightness);
    // Flags of 0 leave undo and notification on, unlike the quiet setting in fields_put, because
    // this is an action of the user.
    m_colors[field - 1]->color_set(color, 0);
    refresh();
}

// Handles menu choices as well as the buttons that button_pressed forwards. Color commands are
// looked up in the table first, then the editor's own ids are tried, and whatever remains goes to
// DialogWindow. True means the command was dealt with, which includes a cancelled sub-dialog.
bool SurfaceEditor::command(int32_t id, os::LParam argument)
{
    using namespace surface_command;
    if (const SurfaceColorCommand* row = surface_color_command_find(id)) {
        if (row->source == 0) {
            average_set(row->target);
        } else if (row->swap) {
            m_colors[row->target - 1]->swap(*m_colors[row->source - 1]);
        } else {
            m_colors[row->target - 1]->color_set(m_colors[row->source - 1]->color_get(), 0);
        }
        refresh();
        return true;
    }
    switch (id) {
    case SAVE_AND_EXIT:
        // Ends the dialog through the base class's own OK command, so the menu item and the OK
        // button have the same effect; Cancel and exit works the same way.
        return DialogWindow::command(COMMAND_DIALOG_OK, argument);
    case CANCEL_AND_EXIT:
        return DialogWindow::command(COMMAND_CANCEL, argument);
    case COLOR_CHANGED:
        refresh();
        return true;
    case BROWSE_TEXTURE: {
        const TextureBrowserRunner runner = texture_browser_runner_get();
        const SurfaceFields fields = fields_get();
        // The browser is reached through a registered function that may be absent. A missing
        // runner gives -1 and plays the system sound, while a result of 0 or less from a runner is
        // taken silently as no choice.
        const int32_t chosen = runner ? runner(this, fields.stock_texture) : -1;
        if (chosen <= 0) {
            if (!runner)
                (void)sound_system_hand_play();
            return true;
        }
        (void)m_use_stock->checked_set(true, CHECK_QUIET);
        (void)m_use_file->checked_set(false, CHECK_QUIET);
        (void)m_texture->texture_select(chosen);
        // With the type None the chosen texture would not be drawn, so it becomes Tile (3). A type
        // the user has already picked is kept. The file command below follows the same rule.
        if (fields.image_type == 0)
            (void)m_image_type->entry_select_by_id(3);
        refresh();
        return true;
    }
    case BROWSE_FILE:
        if (m_file->browse(0)) {
            (void)m_use_file->checked_set(true, CHECK_QUIET);
            (void)m_use_stock->checked_set(false, CHECK_QUIET);
            if (fields_get().image_type == 0)
                (void)m_image_type->entry_select_by_id(3);
            refresh();
        }
        return true;
    case ADJUST_COLORS: {
        ToolDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.description_add(
            String("This will adjust the surface's colors.  It does not affect the background image."));
        CheckboxControl* luminosity = builder.checkbox_add(ROW_NEW, String("Luminosity:"));
        EditboxControl* luminosity_factor = builder.editbox_add(0);
        CheckboxControl* saturation = builder.checkbox_add(ROW_NEW, String("Saturation:"));
        EditboxControl* saturation_factor = builder.editbox_add(0);
        for (EditboxControl* factor : { luminosity_factor, saturation_factor }) {
            // Both factors start at 1.0 and accept 0 to 9.9. Each is passed on together with its
            // checkbox, so an unticked row can be told from a factor of 1.
            factor->range_set(0, 9.9);
            factor->step = 0.05;
            (void)factor->text_set("1.0");
        }
        dialog.buttons_standard_add(standard_buttons::OK_DEFAULT);
        if (dialog.run_modal(this, String("Adjust Colors")) != DIALOG_RESULT_OK)
            return true;
        // The fields are read only after OK, adjusted as a record, and just the four colors are
        // written back. NO_NOTIFY keeps each color from triggering its own update, so the single
        // refresh afterwards is needed.
        SurfaceFields fields = fields_get();
        surface_colors_adjust(fields, luminosity->checked_get(), luminosity_factor->number_get(),
            saturation->checked_get(), saturation_factor->number_get());
        for (int32_t i = 0; i < 4; ++i)
            m_colors[i]->color_set(fields.colors[i], color_set_flags::NO_NOTIFY);
        refresh();
        return true;
    }
    case AVERAGE_REPORT: {
        // Works on a temporary Surface made from the current controls, so the report covers
        // unsaved edits and changes nothing in the editor.
        Surface surface;
        surface_get(surface);
        (void)surface_image_check(surface);
        const Color average = surface.average_color_get();
        ToolDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.description_add(String("This is the surface's average color."));
        builder.text_add(ROW_NEW, String("Color:"));
        ColorControl* swatch = builder.color_add(0);
        swatch->color_set(average, color_set_flags::NO_UNDO | color_set_flags::NO_NOTIFY);
        char html[16], rgb[24];
        // The same color in two notations: red 255, green 128, blue 0 gives "#FF8000" and
        // "255,128,0".
        std::snprintf(html, sizeof html, "#%02X%02X%02X", average.red(), average.green(), average.blue());
        std::snprintf(rgb, sizeof rgb, "%d,%d,%d", average.red(), average.green(), average.blue());
        EditboxControl* html_box = builder.editbox_add(ROW_NEW);
        html_box->label_set(String("HTML/hex:"));
        (void)html_box->text_set(html);
        EditboxControl* rgb_box = builder.editbox_add(ROW_NEW);
        rgb_box->label_set(String("RGB:"));
        (void)rgb_box->text_set(rgb);
        // There is nothing to accept or reject, so the dialog has no Cancel button and its result
        // is ignored.
        dialog.buttons_standard_add(standard_buttons::OK_DEFAULT | standard_buttons::NO_CANCEL);
        (void)dialog.run_modal(this, String("Average Color"));
        return true;
    }
    case CYLINDER:
    case DOME:
    case PYRAMID:
    case SPLIT: {
        const LightingEffect effect = id == CYLINDER ? LightingEffect::Cylinder
            : id == DOME                             ? LightingEffect::Dome
            : id == PYRAMID                          ? LightingEffect::Pyramid
                                                     : LightingEffect::Split;
        Color base;
        int32_t values[3] = {};
        if (!lighting_effect_dialog_run(this, effect, base, values))
            return true;
        // The effect is applied to a fresh copy of all fields, so settings it does not touch keep
        // their values. The complete record then goes back through fields_put, which also does the
        // refresh.
        SurfaceFields fields = fields_get();
        lighting_effect_apply(effect, base, values, fields);
        fields_put(fields);
        return true;
    }
    default:
        break;
    }
    return DialogWindow::command(id, argument);
}

// Sorts button presses three ways: the percent buttons are handled here, Browse and the Average
// buttons go to command, and the rest, OK and Cancel among them, go to DialogWindow.
bool SurfaceEditor::button_pressed(Control* control)
{
    for (int32_t i = 0; i < 2; ++i) {
        if (control != m_percent[i])
            continue;
        // The text is converted in place and put back, so the box itself records whether the size
        // is in pixels or a percentage.
        String text = editbox_text(m_sizes[i]);
        surface_size_percent_toggle(text);
        (void)m_sizes[i]->text_set(text.data());
        refresh();
        return true;
    }
    auto* button = dynamic_cast<ButtonControl*>(control);
    // A control that is not a button gives id 0, which matches no command and so falls through to
    // the base class.
    const int32_t id = button ? button->command_get(BUTTON_CLICK) : 0;
    if (id == surface_command::BROWSE_TEXTURE || surface_color_command_find(id))
        return command(id, 0);
    return DialogWindow::button_pressed(control);
}

// Like the four handlers after it, this lets the base class process the change first and then
// refreshes from the controls. During fields_put the refresh is suppressed by m_loading.
void SurfaceEditor::checkbox_changed(Control* control, bool checked)
{
    DialogWindow::checkbox_changed(control, checked);
    refresh();
}

void SurfaceEditor::dropdown_choice_changed(Control* control, int32_t choice)
{
    DialogWindow::dropdown_choice_changed(control, choice);
    refresh();
}

void SurfaceEditor::editbox_changed(Control* control)
{
    DialogWindow::editbox_changed(control);
    refresh();
}

void SurfaceEditor::radio_changed(Control* control, int32_t value)
{
    DialogWindow::radio_changed(control, value);
    refresh();
}

void SurfaceEditor::color_control_changed(Control* control)
{
    DialogWindow::color_control_changed(control);
    refresh();
}

// Edits a Surface modally and returns true after OK. On cancel the caller's Surface is left
// exactly as it was, because the editor works only on its controls. A non-empty name is added to
// the title, so "Button" gives "Surface Editor - Button".
bool SurfaceEditor::run(Window* owner, Surface& surface, const String& name)
{
    SurfaceEditor editor;
    editor.fields_load(surface);
    String title("Surface Editor");
    if (!name.is_empty()) {
        title.append(" - ");
        title.append(name);
    }
    if (editor.run_modal(owner, title) != DIALOG_RESULT_OK)
        return false;
    // The result is assembled in a new Surface and assigned in one step, once the dialog has been
    // accepted.
    Surface edited;
    editor.surface_get(edited);
    surface = edited;
    return true;
}
