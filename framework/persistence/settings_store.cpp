/*
 * Keeps the program's settings in one table, where each entry pairs a key in section Corvane of
 * settings.ini with a default, a current value and the texts describing its editor. The table
 * fills itself on first access, and an entry's position is the number by which the rest addresses
 * it. Values come in from an INI document or a reload, are converted to the kind of their default,
 * and go out through setting_write, which updates memory, stores the text if it differs and
 * announces the change. Receivers answer by reading the file again. The typed accessors add clamps
 * and fallbacks.
 */
#include "framework/persistence/settings_store.h"

#include "framework/core/code_page.h"
#include "framework/core/settings_archive.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/ini_profile.h"
#include "framework/persistence/settings_cipher.h"
#include "framework/platform/os_version.h"
#include "framework/platform/path.h"
#include "framework/platform/screen_metrics.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Function-local, so it is constructed for whichever caller comes first and the order of static
// initialisation doesn't matter. Registration works on this table directly; readers go through
// settings(), which fills it.
Deque<Corvane_Setting>& table()
{
    static Deque<Corvane_Setting> settings;
    return settings;
}

// True while register_table runs. It keeps a lookup made from inside the registration from
// starting it a second time; such a lookup sees just the rows added so far.
bool g_registering = false;
// Null stands for default_sender. setting_change_broadcast chooses at each call, so a replacement
// takes effect with the next announcement.
SettingsBroadcastSender g_sender = nullptr;
// Handed back untouched to g_sender as its last argument; nothing here reads or frees it.
void* g_sender_data = nullptr;

Var var_text(const char* text)
{
    Var v;
    v.set_cstr(text);
    return v;
}

Var var_bool(bool value)
{
    Var v;
    v.set_bool(value ? 1 : 0);
    return v;
}

Var var_int(int32_t value)
{
    return Var(value);
}

Var var_double(double value)
{
    return Var(value);
}

// Measured when the table is registered, so a later change of resolution leaves the default as it
// is. The screen context serves just to read the two numbers and is deleted before they are used.
Var control_font_size_default()
{
    const os::DeviceContextHandle screen = os::dc_create_screen();
    const int32_t width = os::device_caps_get(screen, os::HORZRES);
    const int32_t height = os::device_caps_get(screen, os::VERTRES);
    os::dc_delete(screen);
    return var_double(control_font_size_for_screen(width, height));
}

// Rows must stay in the order of their numbers, without gaps, because setting_register ignores the
// number and setting_get looks up the place in the table. A row inserted in the middle shifts all
// that follow and breaks constants such as DNS_PORT = 47. The Var given as default also fixes the
// kind to which values read or written later are converted. The key is the name in settings.ini,
// so after renaming it a value stored under the old name is no longer found.
void register_table()
{
    setting_register(0, "ControlFontFace", "Control Font Face", var_text("Arial"), "Controls\\Font",
        "text { text='Face of the standard control font:'; widthgroup=1; right; help='Control Font Face' }; "
        "combo { samerow; fontspec; help='Control Font Face' }",
        0x4024);
    // Depends on the screen: 1024 x 768 gives 11 points. A size loaded from settings.ini takes its
    // place.
    setting_register(1, "ControlFontSize", "Control Font Size", control_font_size_default(), "Controls\\Font",
        "text { text='Size of the control font in points:'; widthgroup=1; right; help='Control Font Size' }; "
        "edit { samerow; incdec='3,50'; help='Control Font Size' }",
        0x4224);
    setting_register(2, "ControlFontBold", "Control Font Bold", var_bool(false), "Controls\\Font",
        "checkbox { text='Control font bold'; help='Control Font Bold' }", 0x5024);
    setting_register(3, "ControlFontItalics", "Control Font Italics", var_bool(false), "Controls\\Font",
        "checkbox { text='Control font italic'; help='Control Font Italics' }", 0x5024);
    // 1 is also what control_font_charset_get falls back to for a negative value; keep the two
    // alike.
    setting_register(4, "ControlFontCharset", "Control Font Charset", var_int(1), "Controls\\Font",
        "text { text='Character set of the control font:'; widthgroup=1; right; help='Control Font Charset' "
        "}; combo { samerow; charsetspec; help='Control Font Charset' }",
        0x4024);
    setting_register(5, "FixedControlFontFace", "Fixed Control Font Face", var_text("Courier New"),
        "Controls\\Font",
        "text { text='Face of the fixed-pitch control font:'; widthgroup=1; right; help='Fixed Control Font "
        "Face' }; combo { samerow; fontspec='fixed'; help='Fixed Control Font Face' }",
        0x4020);
    setting_register(6, "FixedControlFontBold", "Fixed Control Font Bold", var_bool(false), "Controls\\Font",
        "checkbox { text='Fixed-pitch font bold'; help='Fixed Control Font Bold' }", 0x5020);
    setting_register(7, "FixedControlFontItalics", "Fixed Control Font Italics", var_bool(false),
        "Controls\\Font", "checkbox { text='Fixed-pitch font italic'; help='Fixed Control Font Italics' }",
        0x5020);
    setting_register(8, "CaptionFontFace", "Caption Font Face", var_text("Arial"), "Windows\\Caption",
        "text { text='Caption font face:'; widthgroup=1; right; help='Caption Font Face' }; combo { samerow; "
        "fontspec; help='Caption Font Face' }",
        0x80);
    setting_register(9, "CaptionFontSize", "Caption Font Size", var_double(0.5), "Windows\\Caption",
        "text { text='Caption font size:'; widthgroup=1; right; help='Caption Font Size' }; scroll { "
        "samerow; min=0; max=100; help='Caption Font Size' }",
        0x80);
    setting_register(10, "CaptionFontBold", "Caption Font Bold", var_bool(true), "Windows\\Caption",
        "checkbox { text='Caption font bold'; help='Caption Font Bold' }", 0x1080);
    setting_register(11, "CaptionFontItalics", "Caption Font Italics", var_bool(false), "Windows\\Caption",
        "checkbox { text='Caption font italic'; help='Caption Font Italics' }", 0x1080);
    // A whole number, as in MenubarHeight, while ToolbarHeight keeps a fraction; code that treats
    // the heights alike has to allow for both scales.
    setting_register(12, "CaptionHeight", "Caption Height", var_int(50), "Windows\\Caption",
        "text { text='Caption height:'; widthgroup=1; right; help='Caption Height' }; scroll { samerow; "
        "min=0; max=100; help='Caption Height' }",
        0x21);
    setting_register(13, "MenubarFontFace", "Menubar Font Face", var_text("Arial"), "Windows\\Menu Bar",
        "text { text='Menu bar font face:'; widthgroup=1; right; help='Menubar Font Face' }; combo { "
        "samerow; fontspec; help='Menubar Font Face' }",
        0x80);
    setting_register(14, "MenubarFontSize", "Menubar Font Size", var_double(0.5), "Windows\\Menu Bar",
        "text { text='Menu bar font size:'; widthgroup=1; right; help='Menubar Font Size' }; scroll { "
        "samerow; min=0; max=100; help='Menubar Font Size' }",
        0x80);
    setting_register(15, "MenubarFontBold", "Menubar Font Bold", var_bool(false), "Windows\\Menu Bar",
        "checkbox { text='Menu bar font bold'; help='Menubar Font Bold' }", 0x1080);
    setting_register(16, "MenubarFontItalics", "Menubar Font Italics", var_bool(false), "Windows\\Menu Bar",
        "checkbox { text='Menu bar font italic'; help='Menubar Font Italics' }", 0x1080);
    setting_register(17, "MenubarHeight", "Menubar Height", var_int(50), "Windows\\Menu Bar",
        "text { text='Menu bar height:'; widthgroup=1; right; help='Menubar Height' }; scroll { samerow; "
        "min=0; max=100; help='Menubar Height' }",
        0x21);
    setting_register(18, "BalloonHelpEnabled", "Show Balloon Help", var_bool(true), "Balloon Help",
        "checkbox { text='Balloon help shown after hovering'; help='Show Balloon Help' }", 0x2000);
    setting_register(19, "BalloonHelpFontSize", "Balloon Help Font Size", var_double(0.9), "Balloon Help",
        "text { text='Balloon help size factor:'; widthgroup=1; right; help='Balloon Help Font Size' }; edit "
        "{ samerow; incdec='.1,3,.1'; help='Balloon Help Font Size' }",
        0x4);
    setting_register(20, "BalloonHelpHideOnMove", "Movement Hides Balloon Help", var_bool(false),
        "Balloon Help",
        "checkbox { text='Balloon help hides on any mouse move'; help='Movement Hides Balloon Help' }",
        0x2400);
    setting_register(21, "BalloonHelpCaptions", "Balloon Help Captions", var_bool(false), "Balloon Help",
        "checkbox { text='Balloon help over caption buttons'; help='Balloon Help Captions' }", 0x400);
    setting_register(22, "SelectOnPaste", "Select After Paste", var_bool(false), "Controls\\Editboxes",
        "checkbox { text='Pasted editbox text is selected'; help='Select After Paste' }", 0x2000);
    setting_register(23, "ShowSizeButtons", "Show Enlarge/Shrink Buttons", var_bool(false),
        "Windows\\Caption\\Buttons",
        "checkbox { text='Enlarge/shrink caption buttons shown'; help='Show Enlarge/Shrink Buttons' }",
        0x2080);
    setting_register(24, "SeparateHot", "Separate Hot", var_bool(false), "Skin\\Options",
        "checkbox { text='Hot elements drawn with their own colours'; help='Separate Hot' }", 0x1800);
    setting_register(25, "SoundEnabled", "Sound Enabled", var_bool(true), "Sound",
        "checkbox { text='Sound feedback through the system sound settings'; help='Sound Enabled' }", 0x2400);
    setting_register(26, "GapFactor", "Gap Factor", var_double(0.25), "Controls",
        "text { text='Gap between controls:'; widthgroup=1; right; help='Gap Factor' }; scroll { samerow; "
        "min=0; max=100; help='Gap Factor' }",
        0x8088);
    setting_register(27, "ScrollbarSize", "Scrollbar Size", var_double(0.25), "Controls\\Scrollbars",
        "text { text='Scrollbar thickness:'; widthgroup=1; right; help='Scrollbar Size' }; scroll { samerow; "
        "min=0; max=100; help='Scrollbar Size' }",
        0x8000);
    setting_register(28, "BorderThickness", "Border Thickness", var_double(0.35), "Controls",
        "text { text='Control border thickness:'; widthgroup=1; right; help='Border Thickness' }; scroll { "
        "samerow; min=0; max=100; help='Border Thickness' }",
        0x8010);
    setting_register(29, "BlackControlEdge", "Black Control Edge", var_bool(true), "Controls",
        "checkbox { text='1-pixel black edge around controls'; help='Black Control Edge' }", 0x1008);
    setting_register(30, "EnhancedBorders", "Enhanced Borders", var_bool(true), "Controls",
        "checkbox { text='Enhanced 3D control borders'; help='Enhanced Borders' }", 0x8);
    // The stored number is the id in brackets, so 2 means Transparent. Renumbering an entry would
    // change the meaning of values already written to settings.ini.
    setting_register(31, "BorderlessCheckboxes", "Borderless Checkboxes", var_int(2), "Controls\\Buttons",
        "text { text='Checkbox style:'; widthgroup=1; right; help='Borderless Checkboxes' }; combo { "
        "samerow; storage='id'; entries='Bordered[0],Borderless[1],Transparent[2]'; help='Borderless "
        "Checkboxes' }",
        0x9810);
    setting_register(32, "BorderlessRadios", "Borderless Radios", var_int(2), "Controls\\Buttons",
        "text { text='Radio button style:'; widthgroup=1; right; help='Borderless Radios' }; combo { "
        "samerow; storage='id'; entries='Bordered[0],Borderless[1],Transparent[2]'; help='Borderless Radios' "
        "}",
        0x9810);
    setting_register(33, "MinimizeOnDClick", "Minimize On D Click", var_bool(false), "Windows\\Caption",
        "checkbox { text='Double-click on a maximized caption minimizes'; help='Minimize On D Click' }", 0x0);
    setting_register(34, "SizableBorderThickness", "Sizable Border Thickness", var_double(0.25), "Windows",
        "text { text='Sizable window border thickness:'; widthgroup=1; right; help='Sizable Border "
        "Thickness' }; scroll { samerow; min=0; max=100; help='Sizable Border Thickness' }",
        0x1260);
    setting_register(35, "StaticBorderThickness", "Static Border Thickness", var_double(0.25), "Windows",
        "text { text='Fixed window border thickness:'; widthgroup=1; right; help='Static Border Thickness' "
        "}; scroll { samerow; min=0; max=100; help='Static Border Thickness' }",
        0x1260);
    setting_register(36, "BlackWindowEdge", "Black Window Edge", var_bool(true), "Windows",
        "checkbox { text='1-pixel black edge around windows'; help='Black Window Edge' }", 0x1080);
    setting_register(37, "SMTP_Port", "SMTP Port", var_int(25), "Networking\\SMTP",
        "text { text='SMTP server port:'; widthgroup=1; right; help='SMTP Port' }; edit { samerow; limit=5; "
        "help='SMTP Port' }",
        0x400);
    setting_register(38, "SMTP_Server", "SMTP Server", var_text(""), "Networking\\SMTP",
        "text { text='SMTP server name or address:'; widthgroup=1; right; help='SMTP Server' }; edit { "
        "samerow; limit=128; help='SMTP Server' }",
        0x400);
    setting_register(39, "SMTP_UserName", "SMTP User Name", var_text(""), "Networking\\SMTP",
        "text { text='SMTP user name:'; widthgroup=1; right; help='SMTP User Name' }; edit { samerow; "
        "limit=128; help='SMTP User Name' }",
        0x400);
    setting_register(40, "SMTP_Password", "SMTP Password", var_text(""), "Networking\\SMTP",
        "text { text='SMTP password:'; widthgroup=1; right; help='SMTP Password' }; edit { samerow; "
        "password; limit=128; help='SMTP Password' }",
        0x100400);
    setting_register(41, "SMTP_Authenticated", "SMTP Authenticated", var_int(0), "Networking\\SMTP",
        "text { text='SMTP authentication:'; widthgroup=1; right; help='SMTP Authenticated' }; combo { "
        "samerow; storage='id'; entries='None[0],Login[1]'; help='SMTP Authenticated' }",
        0x400);
    // These four rows have no page and an empty layout, but they do have keys, so they are loaded,
    // written and reset like the others.
    setting_register(42, "SMTP_POP3_Server", "SMTP POP3 Server", var_text(""), nullptr, "", 0x400);
    setting_register(43, "SMTP_POP3_Port", "SMTP POP3 Port", var_int(110), nullptr, "", 0x400);
    setting_register(44, "SMTP_POP3_UserName", "SMTP POP3 User Name", var_text(""), nullptr, "", 0x400);
    setting_register(45, "SMTP_POP3_Password", "SMTP POP3 Password", var_text(""), nullptr, "", 0x100400);
    setting_register(46, "DNS_Address", "DNS Address", var_text(""), "Networking\\DNS",
        "text { text='DNS server addresses, several lines:'; widthgroup=1; right; help='DNS Address' }; edit "
        "{ samerow; multiline=4; help='DNS Address' }",
        0x10400);
    // Keep 53 in step with dns_port_get, which returns it for a number that can't be a port.
    setting_register(47, "DNS_Port", "DNS Port", var_int(53), "Networking\\DNS",
        "text { text='DNS port:'; widthgroup=1; right; help='DNS Port' }; edit { samerow; limit=5; help='DNS "
        "Port' }",
        0x400);
    setting_register(48, "DNS_Timeout", "DNS Timeout", var_int(30), "Networking\\DNS",
        "text { text='DNS timeout in seconds:'; widthgroup=1; right; help='DNS Timeout' }; edit { samerow; "
        "limit=5; incdec='0,99999,1'; help='DNS Timeout' }",
        0x40400);
    setting_register(49, "Use_OS_DNS", "Use OS DNS", var_bool(true), "Networking\\DNS",
        "checkbox { text='The operating system resolves names'; help='Use OS DNS' }", 0x400);
    setting_register(50, "AutoDetectDNS", "Auto Detect DNS", var_bool(true), "Networking\\DNS",
        "checkbox { text='DNS servers taken from the operating system'; help='Auto Detect DNS' }", 0x400);
    setting_register(51, "CaptionJustify", "Caption Justify", var_int(96), "Windows\\Caption",
        "text { text='Caption text alignment:'; widthgroup=1; right; help='Caption Justify' }; combo { "
        "samerow; storage='id'; entries='Left[96],Center[97],Right[98]'; help='Caption Justify' }",
        0x80);
    // The bounds 0.0 and 1.0 are in the units of the default and are recorded with the entry. The
    // 0 to 100 in the layout text describes the scroll control, not the stored value.
    setting_register_ranged(52, "ToolbarHeight", "Toolbar Height", var_double(0.25), var_double(0.0),
        var_double(1.0), "Windows\\Toolbar",
        "text { text='Toolbar height:'; widthgroup=1; right; help='Toolbar Height' }; scroll { samerow; "
        "min=0; max=100; help='Toolbar Height' }",
        0x8200);
    setting_register(53, "BlackToolbarEdge", "Black Toolbar Edge", var_bool(false), "Windows\\Toolbar",
        "checkbox { text='Black edge around toolbars'; help='Black Toolbar Edge' }", 0x1008);
    setting_register(54, "LargeCaptionIcon", "Large Caption Icon", var_bool(false), "Windows\\Caption",
        "checkbox { text='Double-size caption icon'; help='Large Caption Icon' }", 0x2020);
    setting_register_ranged(55, "MenuFontSize", "Menu Font Size", var_double(0.25), var_double(0.0),
        var_double(1.0), "Menus",
        "text { text='Menu font size relative to the control font:'; widthgroup=1; right; help='Menu Font "
        "Size' }; scroll { samerow; min=0; max=100; help='Menu Font Size' }",
        0x0);
    setting_register(56, "MenuFontFace", "Menu Font Face", var_text("Arial"), "Menus",
        "text { text='Menu font face:'; widthgroup=1; right; help='Menu Font Face' }; combo { samerow; "
        "fontspec; help='Menu Font Face' }",
        0x0);
    setting_register_ranged(57, "CaptionButtonWidth", "Caption Button Width", var_double(0.25),
        var_double(0.0), var_double(1.0), "Windows\\Caption\\Buttons",
        "text { text='Caption button width:'; widthgroup=1; right; help='Caption Button Width' }; scroll { "
        "samerow; min=0; max=100; help='Caption Button Width' }",
        0x80);
    setting_register(58, "SeparateFocus", "Separate Focus", var_bool(false), "Skin\\Options",
        "checkbox { text='The focused control uses its own colour entries'; help='Separate Focus' }", 0x1808);
    setting_register(59, "CBIgnoreWheel", "Comboboxes Ignore Mouse Wheel", var_bool(false),
        "Controls\\Comboboxes",
        "checkbox { text='Comboboxes ignore the mouse wheel'; help='Comboboxes Ignore Mouse Wheel' }",
        0x2000);
    setting_register_ranged(60, "ControlBoxThickness", "Control Box Thickness", var_double(0.25),
        var_double(0.0), var_double(1.0), "Controls\\Groupboxes",
        "text { text='Groupbox border thickness:'; widthgroup=1; right; help='Control Box Thickness' }; "
        "scroll { samerow; min=0; max=100; help='Control Box Thickness' }",
        0x8010);
    setting_register_ranged(61, "ToolbarGap", "Toolbar Gap", var_double(0.2), var_double(0.0),
        var_double(1.0), "Windows\\Toolbar",
        "text { text='Toolbar padding:'; widthgroup=1; right; help='Toolbar Gap' }; scroll { samerow; min=0; "
        "max=100; help='Toolbar Gap' }",
        0x200);
    setting_register_ranged(62, "ToolbarBorder", "Toolbar Border", var_double(0.2), var_double(0.0),
        var_double(1.0), "Windows\\Toolbar",
        "text { text='Toolbar border thickness:'; widthgroup=1; right; help='Toolbar Border' }; scroll { "
        "samerow; min=0; max=100; help='Toolbar Border' }",
        0x1200);
    setting_register(63, "EditboxTextDragable", "Editbox Text Dragable", var_int(1), "Controls\\Editboxes",
        "text { text='Editbox drag and drop of selected text:'; widthgroup=1; right; help='Editbox Text "
        "Dragable' }; combo { samerow; storage='index'; entries='Disabled,Copy,Move'; help='Editbox Text "
        "Dragable' }",
        0x0);
    setting_register(64, "BA_Close", "BA Close", var_int(1), "Windows\\Caption\\Buttons",
        "text { text='Glyph of the Close caption button:'; widthgroup=1; right; help='BA Close' }; glyph { "
        "samerow; help='BA Close' }",
        0x80);
    setting_register(65, "BA_Minimize", "BA Minimize", var_int(20), "Windows\\Caption\\Buttons",
        "text { text='Glyph of the Minimize button:'; widthgroup=1; right; help='BA Minimize' }; glyph { "
        "samerow; help='BA Minimize' }",
        0x80);
    setting_register(66, "BA_Maximize", "BA Maximize", var_int(18), "Windows\\Caption\\Buttons",
        "text { text='Glyph of the Maximize button:'; widthgroup=1; right; help='BA Maximize' }; glyph { "
        "samerow; help='BA Maximize' }",
        0x80);
    setting_register(67, "BA_Unmaximize", "BA Unmaximize", var_int(19), "Windows\\Caption\\Buttons",
        "text { text='Glyph of the Unmaximize button:'; widthgroup=1; right; help='BA Unmaximize' }; glyph { "
        "samerow; help='BA Unmaximize' }",
        0x80);
    setting_register(68, "BA_Enlarge", "BA Enlarge", var_int(21), "Windows\\Caption\\Buttons",
        "text { text='Glyph of the Enlarge button:'; widthgroup=1; right; help='BA Enlarge' }; glyph { "
        "samerow; help='BA Enlarge' }",
        0x80);
    setting_register(69, "BA_Shrink", "BA Shrink", var_int(25), "Windows\\Caption\\Buttons",
        "text { text='Glyph of the Shrink button:'; widthgroup=1; right; help='BA Shrink' }; glyph { "
        "samerow; help='BA Shrink' }",
        0x80);
    setting_register(70, "BA_ScrollbarX1", "BA Scrollbar X1", var_int(27), "Controls\\Scrollbars",
        "text { text='Glyph of the scroll-left button:'; widthgroup=1; right; help='BA Scrollbar X1' }; "
        "glyph { samerow; help='BA Scrollbar X1' }",
        0x1008);
    setting_register(71, "BA_ScrollbarX2", "BA Scrollbar X2", var_int(23), "Controls\\Scrollbars",
        "text { text='Glyph of the scroll-right button:'; widthgroup=1; right; help='BA Scrollbar X2' }; "
        "glyph { samerow; help='BA Scrollbar X2' }",
        0x1008);
    setting_register(72, "BA_ScrollbarY1", "BA Scrollbar Y1", var_int(21), "Controls\\Scrollbars",
        "text { text='Glyph of the scroll-up button:'; widthgroup=1; right; help='BA Scrollbar Y1' }; glyph "
        "{ samerow; help='BA Scrollbar Y1' }",
        0x1008);
    setting_register(73, "BA_ScrollbarY2", "BA Scrollbar Y2", var_int(25), "Controls\\Scrollbars",
        "text { text='Glyph of the scroll-down button:'; widthgroup=1; right; help='BA Scrollbar Y2' }; "
        "glyph { samerow; help='BA Scrollbar Y2' }",
        0x1008);
    setting_register(74, "BA_Dropdown_D", "BA Dropdown D", var_int(25), "Controls\\Comboboxes",
        "text { text='Glyph of the list button of editable comboboxes:'; widthgroup=1; right; help='BA "
        "Dropdown D' }; glyph { samerow; help='BA Dropdown D' }",
        0x8);
    setting_register(75, "BA_Dropdown_S", "BA Dropdown S", var_int(25), "Controls\\Comboboxes",
        "text { text='Glyph of the list button of static comboboxes:'; widthgroup=1; right; help='BA "
        "Dropdown S' }; glyph { samerow; help='BA Dropdown S' }",
        0x8);
    setting_register(76, "BA_Submenu", "BA Submenu", var_int(23), "Menus",
        "text { text='Glyph of the submenu arrow:'; widthgroup=1; right; help='BA Submenu' }; glyph { "
        "samerow; help='BA Submenu' }",
        0x0);
    setting_register(77, "BA_ScrollButtonX", "BA Scroll Button X", var_int(76), "Controls\\Scrollbars",
        "text { text='Glyph of the horizontal scroll thumb:'; widthgroup=1; right; help='BA Scroll Button X' "
        "}; glyph { samerow; help='BA Scroll Button X' }",
        0x1008);
    setting_register(78, "BA_ScrollButtonY", "BA Scroll Button Y", var_int(77), "Controls\\Scrollbars",
        "text { text='Glyph of the vertical scroll thumb:'; widthgroup=1; right; help='BA Scroll Button Y' "
        "}; glyph { samerow; help='BA Scroll Button Y' }",
        0x1008);
    setting_register(79, "BA_SortAscending", "BA Sort Ascending", var_int(49), "Controls\\Tables",
        "text { text='Primary sort indicator, ascending:'; widthgroup=1; right; help='BA Sort Ascending' }; "
        "glyph { samerow; help='BA Sort Ascending' }",
        0x8);
    setting_register(80, "BA_SortDescending", "BA Sort Descending", var_int(45), "Controls\\Tables",
        "text { text='Primary sort indicator, descending:'; widthgroup=1; right; help='BA Sort Descending' "
        "}; glyph { samerow; help='BA Sort Descending' }",
        0x8);
    setting_register(81, "BA_Increment", "BA Increment", var_int(2), "Controls\\Editboxes",
        "text { text='Glyph of the editbox increment button:'; widthgroup=1; right; help='BA Increment' }; "
        "glyph { samerow; help='BA Increment' }",
        0x8);
    setting_register(82, "BA_Decrement", "BA Decrement", var_int(3), "Controls\\Editboxes",
        "text { text='Glyph of the editbox decrement button:'; widthgroup=1; right; help='BA Decrement' }; "
        "glyph { samerow; help='BA Decrement' }",
        0x8);
    setting_register(83, "DisableMenuIcons", "Disable Menu Icons", var_bool(false), "Menus",
        "checkbox { text='No icons in menus'; help='Disable Menu Icons' }", 0x0);
    setting_register(84, "AutoIndent", "Auto Indent", var_int(1), "Controls\\Editboxes",
        "text { text='Auto-indent on Enter:'; widthgroup=1; right; help='Auto Indent' }; combo { samerow; "
        "storage='index'; entries='Disabled,Enabled'; help='Auto Indent' }",
        0x0);
    setting_register(85, "SC_Language", "SC Language", var_int(1), "Spell Checker",
        "text { text='Spell checker language:'; widthgroup=1; right; help='SC Language' }; combo { samerow; "
        "storage='id'; help='SC Language' }",
        0x0);
    setting_register(86, "NoButtonIcons", "No Button Icons", var_bool(false), "Controls\\Buttons",
        "checkbox { text='No icons on buttons'; help='No Button Icons' }", 0x8000);
    setting_register(87, "MenubarJustify", "Menubar Justify", var_int(96), "Windows\\Menu Bar",
        "text { text='Menu bar label alignment:'; widthgroup=1; right; help='Menubar Justify' }; combo { "
        "samerow; storage='id'; entries='Left[96],Center[97],Right[98]'; help='Menubar Justify' }",
        0x80);
    setting_register_ranged(88, "TableDividerWidth", "Table Divider Width", var_double(0.25), var_double(0.0),
        var_double(1.0), "Controls\\Tables",
        "text { text='Table column divider width:'; widthgroup=1; right; help='Table Divider Width' }; "
        "scroll { samerow; min=0; max=100; help='Table Divider Width' }",
        0x8000);
    setting_register(89, "BoxTextShadow", "Box Text Shadow", var_bool(false), "Controls\\Groupboxes",
        "checkbox { text='Groupbox title shadow'; help='Box Text Shadow' }", 0x1008);
    setting_register(90, "BoxTextHilite", "Box Text Hilite", var_bool(false), "Controls\\Groupboxes",
        "checkbox { text='Groupbox title highlight'; help='Box Text Hilite' }", 0x1008);
    setting_register(91, "UseBalloonTimeout", "Use Balloon Timeout", var_bool(false), "Balloon Help",
        "checkbox { text='Balloon help closes after its timeout'; help='Use Balloon Timeout' }", 0x400);
    setting_register(92, "BalloonTimeout", "Balloon Timeout", var_int(15), "Balloon Help",
        "text { text='Balloon help timeout in seconds:'; widthgroup=1; right; help='Balloon Timeout' }; edit "
        "{ samerow; incdec='1,99'; help='Balloon Timeout' }",
        0x400);
    setting_register(93, "TabDistanceFixed", "Tab Distance Fixed", var_int(8), "Controls\\Editboxes",
        "text { text='Tab distance of fixed-pitch editboxes in characters:'; widthgroup=1; right; help='Tab "
        "Distance Fixed' }; edit { samerow; incdec='1,99'; help='Tab Distance Fixed' }",
        0x8000);
    // The default has to stay a double: with an integer 1 here, a stored 1.5 would be converted to
    // an integer on loading.
    setting_register(94, "TabDistanceVariable", "Tab Distance Variable", var_double(1.0),
        "Controls\\Editboxes",
        "text { text='Tab distance of variable-pitch editboxes in inches:'; widthgroup=1; right; help='Tab "
        "Distance Variable' }; edit { samerow; incdec='.5,100,.5'; help='Tab Distance Variable' }",
        0x8000);
    setting_register(95, "BorderTypeSizable", "Border Type Sizable", var_int(5), "Windows",
        "text { text='Sizable window border style:'; widthgroup=1; right; help='Border Type Sizable' }; "
        "combo { samerow; storage='id'; "
        "entries='Solid[0],Outset[1],Inset[2],Peak[3],Valley[4],Dome[5],Bowl[6]'; help='Border Type Sizable' "
        "}",
        0x1080);
    setting_register(96, "BorderTypeStatic", "Border Type Static", var_int(0), "Windows",
        "text { text='Fixed window border style:'; widthgroup=1; right; help='Border Type Static' }; combo { "
        "samerow; storage='id'; entries='Solid[0],Outset[1],Inset[2],Peak[3],Valley[4],Dome[5],Bowl[6]'; "
        "help='Border Type Static' }",
        0x1080);
    setting_register(97, "MenuGutter", "Menu Gutter", var_bool(false), "Menus",
        "checkbox { text='Menu icon column drawn as its own element'; help='Menu Gutter' }", 0x1800);
    setting_register(98, "MenuBorderType", "Menu Border Type", var_int(1), "Menus",
        "text { text='Menu border style:'; widthgroup=1; right; help='Menu Border Type' }; combo { samerow; "
        "storage='id'; entries='Solid[0],Outset[1],Inset[2],Peak[3],Valley[4],Dome[5],Bowl[6]'; help='Menu "
        "Border Type' }",
        0x1000);
    setting_register(99, "BlackMenuEdge", "Black Menu Edge", var_bool(true), "Menus",
        "checkbox { text='1-pixel black edge around menus'; help='Black Menu Edge' }", 0x1000);
    // The key is Antialias3 while the caption says Antialias; settings.ini is searched by the key.
    // The default 255 is the id of the Auto entry.
    setting_register(100, "Antialias3", "Antialias", var_int(255), "Controls\\Font",
        "text { text='Font smoothing:'; widthgroup=1; right; help='Antialias' }; combo { samerow; "
        "storage='id'; entries='Auto[255],None[3],Normal[4],ClearType[5]'; help='Antialias' }",
        0x2c008);
    setting_register(101, "CaretWidth2", "Caret Width", var_double(0.115), "Controls\\Editboxes",
        "text { text='Caret width:'; widthgroup=1; right; help='Caret Width' }; scroll { samerow; min=0; "
        "max=100; help='Caret Width' }",
        0x0);
    // Settled at registration from the system's major version: High above 4, otherwise Medium.
    setting_register(102, "ControlIconQuality", "Control Icon Quality",
        var_int(os_major_version_above_4() ? 2 : 1), "Controls",
        "text { text='Icon rendering quality:'; widthgroup=1; right; help='Control Icon Quality' }; combo { "
        "samerow; storage='id'; entries='Low[0],Medium[1],High[2]'; help='Control Icon Quality' }",
        0x88);
    setting_register(103, "MenubarDivider", "Menubar Divider", var_bool(false), "Windows\\Menu Bar",
        "checkbox { text='1-pixel divider under the menu bar'; help='Menubar Divider' }", 0x1080);
    setting_register(104, "SoundDisableMW", "Mute Message Window Sounds", var_bool(false), "Sound",
        "checkbox { text='No sound for message windows'; help='Mute Message Window Sounds' }", 0x2400);
    setting_register(105, "BalloonDelay", "Balloon Delay", var_int(200), "Balloon Help",
        "text { text='Hover time before balloon help, milliseconds:'; widthgroup=1; right; help='Balloon "
        "Delay' }; edit { samerow; incdec='0,2500,100'; help='Balloon Delay' }",
        0x0);
    // Ids start at 1 here, so Dome is 4, while in the window and menu border styles it is 5. A
    // number can't be carried over from one list to the other.
    setting_register(106, "TableDividerStyle", "Table Divider Style", var_int(4), "Controls\\Tables",
        "text { text='Table column divider style:'; widthgroup=1; right; help='Table Divider Style' }; combo "
        "{ samerow; storage='id'; entries='Solid[1],Outset[2],Inset[3],Dome[4],Bowl[5]'; help='Table Divider "
        "Style' }",
        0x1008);
    setting_register(107, "CaptionShadow", "Caption Shadow", var_bool(false), "Windows\\Caption",
        "checkbox { text='1-pixel caption text shadow'; help='Caption Shadow' }", 0x1080);
    setting_register(108, "NCAppearance", "NC Appearance", var_int(2), "Windows",
        "text { text='Who draws captions and borders:'; widthgroup=1; right; help='NC Appearance' }; combo { "
        "samerow; storage='id'; entries='Auto[0],System[1],Corvane[2]'; help='NC Appearance' }",
        0x2082f0);
    setting_register(109, "AlternatingRows", "Alternating Rows", var_bool(true), "Controls\\Tables",
        "checkbox { text='Alternate table rows differ in brightness'; help='Alternating Rows' }", 0x1008);
    setting_register(110, "RowDividers", "Row Dividers", var_bool(true), "Controls\\Tables",
        "checkbox { text='Thin dividers between table rows'; help='Row Dividers' }", 0x9008);
    setting_register(111, "MenuSlide", "Menu Slide", var_bool(true), "Menus",
        "checkbox { text='Menus slide into view'; help='Menu Slide' }", 0x2000);
    setting_register(112, "PromptDateFormat", "Prompt For Date Format", var_bool(true), "Controls\\Editboxes",
        "checkbox { text='Date/time insertion asks for the format'; help='Prompt For Date Format' }", 0x2000);
    setting_register(113, "OddRowBrightness", "Odd Row Brightness", var_double(0.95), "Controls\\Tables",
        "text { text='Brightness factor of odd table rows:'; widthgroup=1; right; help='Odd Row Brightness' "
        "}; edit { samerow; incdec='0,2,.01'; help='Odd Row Brightness' }",
        0x1008);
    setting_register(114, "ShowColumnDividers", "Show Column Dividers", var_bool(false), "Controls\\Tables",
        "checkbox { text='Table column dividers visible'; help='Show Column Dividers' }", 0x8);
    setting_register(115, "TablePaddingY", "Table Padding Y", var_int(0), "Controls\\Tables",
        "text { text='Added table row height:'; widthgroup=1; right; help='Table Padding Y' }; edit { "
        "samerow; incdec='-9,99'; help='Table Padding Y' }",
        0x8000);
    setting_register(116, "LineSpacing", "Line Spacing", var_double(1.1), "Controls\\Editboxes",
        "text { text='Editbox line height as a factor of the font height:'; widthgroup=1; right; help='Line "
        "Spacing' }; edit { samerow; incdec='.5,9,.1'; help='Line Spacing' }",
        0x8);
    // Shares its caption and help name with row 79; the key is what keeps the two apart in
    // settings.ini. The same holds for rows 118 and 80.
    setting_register(117, "BA_SortAscending2", "BA Sort Ascending", var_int(31), "Controls\\Tables",
        "text { text='Secondary sort indicator, ascending:'; widthgroup=1; right; help='BA Sort Ascending' "
        "}; glyph { samerow; help='BA Sort Ascending' }",
        0x8);
    setting_register(118, "BA_SortDescending2", "BA Sort Descending", var_int(32), "Controls\\Tables",
        "text { text='Secondary sort indicator, descending:'; widthgroup=1; right; help='BA Sort Descending' "
        "}; glyph { samerow; help='BA Sort Descending' }",
        0x8);
    setting_register(119, "CaptionButtonTrans", "Caption Button Trans", var_bool(true),
        "Windows\\Caption\\Buttons",
        "checkbox { text='Caption buttons without solid background'; help='Caption Button Trans' }", 0x80);
    setting_register(120, "MultilineSearch", "Editboxes: Multiline Search", var_bool(true),
        "Controls\\Editboxes",
        "checkbox { text='Search/replace accepts several lines'; help='Editboxes: Multiline Search' }",
        0x2000);
    // The range in incdec, 0.2 to 2, is the one focus_brightness_get enforces; change both
    // together.
    setting_register(121, "FocusBrightness", "Focus Brightness", var_double(1.0), "Skin\\Options",
        "text { text='Brightness factor of the focused control:'; widthgroup=1; right; help='Focus "
        "Brightness' }; edit { samerow; incdec='0.2,2,.1'; help='Focus Brightness' }",
        0x1008);
    setting_register(122, "TreeHideLinkage", "Tree Hide Linkage", var_bool(true), "Controls\\Tree",
        "checkbox { text='Tree linkage fades when the mouse leaves'; help='Tree Hide Linkage' }", 0x0);
    setting_register(123, "SlideAnimation", "Slide Animation", var_bool(true), "Controls",
        "checkbox { text='Controls slide in and out of view'; help='Slide Animation' }", 0x0);
    setting_register(124, "TreeDrawLinkage", "Tree Draw Linkage", var_bool(false), "Controls\\Tree",
        "checkbox { text='Tree branches joined by lines'; help='Tree Draw Linkage' }", 0x8);
}

// Registers the table on first use, so that readers before start-up see the defaults.
Deque<Corvane_Setting>& settings()
{
    Deque<Corvane_Setting>& all = table();
    // An empty table is the sign that registration is due. A direct setting_register before the
    // first access would therefore keep the built-in rows out until settings_register_all is
    // called, and would then shift their numbers.
    if (all.count() == 0 && !g_registering)
        settings_register_all();
    return all;
}

// The value in force: the current one, or the default until one is loaded.
const Var& value_of(const Corvane_Setting& setting)
{
    // Both branches are members of the entry, so the reference stays good as long as the entry
    // does. The callers here copy or convert the value at once.
    return setting.current.is_null() ? setting.default_value : setting.current;
}

// A default of kind VAR_NULL imposes nothing, and the value passes through as given. Otherwise the
// conversion is done on a copy, so the caller's value keeps its kind.
Var converted_to_default_kind(const Corvane_Setting& setting, const Var& value)
{
    Var out(value);
    const int32_t kind = setting.default_value.kind();
    if (kind != VAR_NULL && out.kind() != kind)
        out.convert_to(kind);
    return out;
}

// False if the key is absent. setting_reload needs that to leave the value alone, while
// setting_write ignores it and compares with the text that stayed empty.
bool stored_text_read(const Corvane_Setting& setting, String& out)
{
    return ini_read_string_if_present(&out, "Corvane", setting.key, settings_ini_path());
}

void default_sender(uint32_t code, int64_t argument, void*)
{
    // Posting doesn't wait for the receivers, and HWND_BROADCAST reaches the top-level windows of
    // this process as well, where setting_reload then finds its value unchanged. With a message
    // number of 0 nothing is posted.
    const uint32_t message = settings_broadcast_message_get();
    if (message != 0)
        os::message_post(os::HWND_BROADCAST, message, os::WParam(code), os::LParam(argument));
}

void typed_set(int32_t number, const Var& value)
{
    setting_write(number, value, 0);
}

// The first face of the comma-separated list that is installed; "Arial" when none is.
String face_from_list(const char* list)
{
    const std::vector<os::FontFamily> installed = os::font_families_list();
    const char* start = list;
    // The loop has no condition because the terminating zero has to be handled like a comma, or
    // the last name would be skipped; the break below ends it. Names are taken exactly as they
    // stand between commas, so a blank after a comma would belong to the name. An empty element
    // matches nothing.
    for (const char* p = list;; ++p) {
        if (*p != ',' && *p != '\0')
            continue;
        // Each byte becomes one UTF-16 unit, which is right for ASCII and Latin-1 names. A name
        // with UTF-8 sequences in the list would not match.
        std::u16string face;
        for (const char* c = start; c < p; ++c)
            face.push_back(char16_t(uint8_t(*c)));
        for (const os::FontFamily& family : installed)
            if (!face.empty() && family.name == face) {
                String out;
                out.assign_bytes(start, int32_t(p - start));
                return out;
            }
        if (*p == '\0')
            break;
        start = p + 1;
    }
    return String("Arial");
}

} // namespace

// ---- Registration ----

double control_font_size_for_screen(int32_t width, int32_t height)
{
    // Converted before squaring, so that large dimensions can't overflow an int.
    const double w = width, h = height;
    // Rounding down matters at the steps: 1280 x 800 has a diagonal of 1509.4, which becomes 1509
    // and gets 11.5 points. Unrounded it would miss that step and get 12.
    const double d = std::floor(std::sqrt(w * w + h * h));
    struct Step {
        double diagonal, points;
    } const steps[] = { { 800, 9.5 }, { 1000, 10.5 }, { 1280, 11 }, { 1509, 11.5 }, { 1698, 12 },
        { 1981, 13 }, { 2264, 14 } };
    // The steps must rise, as the first that holds the diagonal wins. 1920 x 1080 comes to 2202
    // and gets 14 points; 2560 x 1440 comes to 2937, passes the last step and gets 15.
    for (const Step& step : steps)
        if (d <= step.diagonal)
            return step.points;
    return 15;
}

void settings_register_all()
{
    // With a full table or a registration under way this does nothing, so it may be called
    // repeatedly and from inside register_table.
    if (table().count() >= SETTINGS_COUNT || g_registering)
        return;
    g_registering = true;
    register_table();
    g_registering = false;
}

// The number is unnamed and unused: the entry lands at the next free place, so the first call
// defines setting 0. Nothing is assigned to current, and as long as that is null value_of returns
// the default.
void setting_register(int32_t, const char* key, const char* caption, const Var& default_value,
    const char* page, const char* layout, uint32_t flags)
{
    Corvane_Setting* setting = table().add_new();
    setting->key = key;
    setting->caption = caption;
    setting->default_value = default_value;
    setting->page = page;
    setting->layout = layout;
    setting->flags = flags;
}

void setting_register_ranged(int32_t number, const char* key, const char* caption, const Var& default_value,
    const Var& minimum, const Var& maximum, const char* page, const char* layout, uint32_t flags)
{
    setting_register(number, key, caption, default_value, page, layout, flags);
    // last() is the entry just added, so nothing may be registered between the two statements. The
    // bounds are only recorded: setting_write and the loading functions don't compare against
    // them.
    Corvane_Setting* setting = table().last();
    setting->minimum = minimum;
    setting->maximum = maximum;
}

// ---- Access ----

Corvane_Setting* setting_get(int32_t number)
{
    // Going through settings() registers the table for whoever asks first. Outside 0 to count - 1
    // the result is null, and that includes a valid number asked for while its row is still
    // waiting to be registered.
    Deque<Corvane_Setting>& all = settings();
    return number < 0 || number >= all.count() ? nullptr : all.at(number);
}

int32_t settings_count()
{
    return settings().count();
}

uint32_t setting_flags_get(int32_t number)
{
    const Corvane_Setting* setting = setting_get(number);
    // 0 for an unknown number can't be told from a setting registered without flags;
    // settings_broadcast_receive returns either to its caller in the same way.
    return setting ? setting->flags : 0;
}

Var setting_value_get(int32_t number)
{
    const Corvane_Setting* setting = setting_get(number);
    // A number out of range yields an empty Var. The typed getters below return an empty text,
    // false or 0 instead, which look like real values, so a caller that must know should test
    // setting_get.
    return setting ? value_of(*setting) : Var();
}

String setting_text_get(int32_t number)
{
    const Corvane_Setting* setting = setting_get(number);
    return setting ? value_of(*setting).to_string() : String();
}

bool setting_get_bool(int32_t number)
{
    const Corvane_Setting* setting = setting_get(number);
    return setting && value_of(*setting).to_bool();
}

int32_t setting_get_int(int32_t number)
{
    const Corvane_Setting* setting = setting_get(number);
    return setting ? value_of(*setting).to_int() : 0;
}

double setting_get_double(int32_t number)
{
    const Corvane_Setting* setting = setting_get(number);
    return setting ? value_of(*setting).to_double() : 0.0;
}

// The cursor is the number of the entry last returned. It belongs to the caller, so several walks
// can run side by side. A walk ends when setting_get returns null, and further calls of
// settings_next keep returning null.
Corvane_Setting* settings_first(int32_t& cursor)
{
    cursor = 0;
    return setting_get(0);
}

Corvane_Setting* settings_next(int32_t& cursor)
{
    return setting_get(++cursor);
}

// ---- Stored text ----

String setting_text_encode(const Corvane_Setting& setting, const Var& value)
{
    String text = value.to_string();
    // Escaping comes before enciphering, so the escapes end up inside the enciphered text.
    // setting_text_decode undoes the two in the opposite order; the functions have to stay mirror
    // images.
    if (setting.flags & SETTING_ESCAPED)
        text = escape_control_bytes(text);
    // Flags 0 select hexadecimal digits with the marker in front. The marker is how
    // setting_text_decode tells enciphered text from plain, so it can't be left out here.
    if (setting.flags & SETTING_ENCIPHERED)
        setting_value_encipher(text, 0);
    return text;
}

Var setting_text_decode(const Corvane_Setting& setting, const String& stored)
{
    String text(stored);
    // The result is not looked at because plain text is allowed: a value typed into settings.ini
    // without the marker is used as it stands, and takes the enciphered form when setting_write
    // next stores it. A bad trailer gives an empty text.
    if (setting.flags & SETTING_ENCIPHERED)
        setting_value_decipher(
            text, 0); // without the marker the text is plain; a bad one leaves what remains
    if (setting.flags & SETTING_ESCAPED)
        text = unescape_control_bytes(text);
    Var value;
    // The kind comes from the default, not from the look of the text; without a default to go by
    // the value stays a string.
    value.set_converted(
        text, setting.default_value.kind() == VAR_NULL ? VAR_STRING : setting.default_value.kind());
    return value;
}

// ---- Change and load ----

void setting_write(int32_t number, const Var& value, uint32_t write_flags)
{
    Corvane_Setting* setting = setting_get(number);
    // An entry without a key has no name in settings.ini; neither the value nor the file is
    // touched then.
    if (!setting || !setting->key || !*setting->key)
        return;
    const Var converted = converted_to_default_kind(*setting, value);
    // Memory changes first and stays changed even if the function returns early below.
    // settings_load_all asks for SETTING_WRITE_KEEP_VALUE because it has set current itself.
    if (!(write_flags & SETTING_WRITE_KEEP_VALUE))
        setting->current = converted;
    if (!(write_flags & SETTING_WRITE_NO_STORE)) {
        const String text = setting_text_encode(*setting, converted);
        if (!(write_flags & SETTING_WRITE_FORCE)) {
            String stored;
            // The comparison is between encoded texts, as they stand in the file. An absent key
            // leaves stored empty, so an empty value for a setting not yet in the file adds no
            // line unless the write is forced.
            stored_text_read(*setting, stored);
            // Unchanged text ends the whole call, so no announcement goes out either.
            // SETTING_WRITE_FORCE skips the comparison and therefore writes and, without
            // SETTING_WRITE_NO_ANNOUNCE, announces even then.
            if (stored.equals(text))
                return;
        }
        String path_wide;
        // Runs before the value goes into the file. If the path can't be converted this step is
        // skipped and the write below is still tried.
        if (path_to_wide(settings_ini_path(), path_wide))
            private_file_ensure(path_wide);
        ini_write_string("Corvane", setting->key, text.data(), settings_ini_path());
    }
    // Must follow the write: the message carries just the number, and a receiver fetches the value
    // from settings.ini. Announced earlier, it could pick up the old text and would not be told
    // again.
    if (!(write_flags & SETTING_WRITE_NO_ANNOUNCE))
        setting_change_broadcast(SETTINGS_BROADCAST_RELOAD, number);
}

bool setting_reload(int32_t number)
{
    Corvane_Setting* setting = setting_get(number);
    if (!setting || !setting->key || !*setting->key)
        return false;
    String stored;
    // An absent key leaves current as it is; it does not bring the default back.
    if (!stored_text_read(*setting, stored))
        return false;
    Var value = setting_text_decode(*setting, stored);
    // While current is null the first value read counts as a change, even one equal to the
    // default, so true can also mean loaded for the first time. Comparing decoded values rather
    // than texts lets two spellings of the same number pass as unchanged.
    if (!setting->current.is_null() && value == setting->current)
        return false;
    setting->current = value;
    return true;
}

void settings_load_all(INI_File& document, uint32_t load_flags)
{
    const String section("Corvane");
    // Runs over the numbers, not over the document, so keys in it that belong to no setting are
    // ignored. The null test below covers a table shorter than SETTINGS_COUNT.
    for (int32_t number = 0; number < SETTINGS_COUNT; ++number) {
        Corvane_Setting* setting = setting_get(number);
        if (!setting || !setting->key || !*setting->key)
            continue;
        String stored;
        if (document.value_get(section, String(setting->key), stored)) {
            setting->current = setting_text_decode(*setting, stored);
            // current was set just above, hence SETTING_WRITE_KEEP_VALUE. setting_write encodes
            // the value anew, under the cipher key now in force, and each setting whose stored
            // text differs is announced on its own.
            if (load_flags & SETTINGS_LOAD_STORE)
                setting_write(number, setting->current, SETTING_WRITE_KEEP_VALUE);
            continue;
        }
        // A setting the document lacks is reset as settings_reset_all resets it, in the units it is kept in.
        const bool skin = setting->flags & SETTING_SKIN;
        // With neither flag a missing setting keeps its current value. The flags split the table
        // in two, so a document can put the skin settings back to their defaults without touching
        // the rest, or the other way round. Values reset here stay in memory: SETTINGS_LOAD_STORE
        // applies to the ones found in the document.
        if ((skin && (load_flags & SETTINGS_LOAD_RESET_SKIN))
            || (!skin && (load_flags & SETTINGS_LOAD_RESET_OTHERS)))
            setting->current = setting_default_in_force(*setting);
    }
}

// Under SETTING_THOUSANDTHS the registered default is a fraction while the value in force is a
// thousand times that: 0.25 becomes 250. Assigning default_value to current directly would make
// such a setting a thousand times too small.
Var setting_default_in_force(const Corvane_Setting& setting)
{
    // In the kind of the default, as a value read from settings.ini is.
    if (setting.flags & SETTING_THOUSANDTHS)
        return converted_to_default_kind(setting, var_double(setting.default_value.to_double() * 1000));
    return setting.default_value;
}

void settings_reset_all()
{
    // Changes memory alone: settings.ini keeps its texts and nothing is announced, so a caller
    // that wants either has to see to it. The entry needs no null test because the loop ends at
    // settings_count.
    for (int32_t number = 0; number < settings_count(); ++number) {
        Corvane_Setting* setting = setting_get(number);
        setting->current = setting_default_in_force(*setting);
    }
}

void setting_change_broadcast(uint32_t code, int64_t argument)
{
    // The choice is made here rather than by storing default_sender in g_sender, so null remains a
    // valid state and callers needn't install anything first.
    if (g_sender)
        g_sender(code, argument, g_sender_data);
    else
        default_sender(code, argument, nullptr);
}

// Passing null as sender returns to the posted window message.
void settings_broadcast_sender_set(SettingsBroadcastSender sender, void* data)
{
    g_sender = sender;
    g_sender_data = data;
}

// Answers with setting flags, from which the caller can tell what the change concerns; 0 covers an
// unknown code and a number outside the table.
uint32_t settings_broadcast_receive(uint32_t code, int64_t argument)
{
    switch (code) {
    case SETTINGS_BROADCAST_SKIN:
    case SETTINGS_BROADCAST_REFRESH:
        // All bits set: these codes name no single setting, so whichever flag the caller tests is
        // found.
        return 0xFFFFFFFFu;
    case SETTINGS_BROADCAST_RELOAD:
        // Tested as 64 bits before the cast; otherwise 4294967296 would shrink to setting 0.
        if (argument < 0 || argument >= SETTINGS_COUNT)
            return 0;
        // The result is ignored and the flags are returned even if the value was the same. The
        // process that made the change has it in memory already, so its reload reports nothing
        // new, yet its windows still need the flags.
        setting_reload(int32_t(argument));
        return setting_flags_get(int32_t(argument));
    // Differs from the reload code in that settings.ini is not read; the value in memory is taken
    // as current.
    case SETTINGS_BROADCAST_CHANGED:
        return argument < 0 || argument >= SETTINGS_COUNT ? 0 : setting_flags_get(int32_t(argument));
    default:
        return 0;
    }
}

void setting_store_plain(const Corvane_Setting* setting, const String& path)
{
    if (!setting || !setting->key || !*setting->key)
        return;
    // Bypasses setting_text_encode, so the text is neither escaped nor enciphered, even for a
    // setting with SETTING_ENCIPHERED, and it goes to the given path. While no value has been
    // loaded, the default is written.
    ini_write_string("Corvane", setting->key, value_of(*setting).to_string().data(), path);
}

// ---- Typed accessors ----

namespace {

// Each value is the position of its row in register_table, and nothing here checks that: 46 has to
// be the row with the key DNS_Address. A change of order there has to be repeated here.
enum : int32_t {
    CONTROL_FONT_FACE = 0,
    CONTROL_FONT_SIZE = 1,
    CONTROL_FONT_BOLD = 2,
    CONTROL_FONT_ITALICS = 3,
    CONTROL_FONT_CHARSET = 4,
    FIXED_FONT_FACE = 5,
    FIXED_FONT_BOLD = 6,
    FIXED_FONT_ITALICS = 7,
    CAPTION_FONT_FACE = 8,
    MENUBAR_FONT_FACE = 13,
    MENUBAR_FONT_BOLD = 15,
    MENUBAR_FONT_ITALICS = 16,
    DNS_ADDRESS = 46,
    DNS_PORT = 47,
    DNS_TIMEOUT = 48,
    USE_OS_DNS = 49,
    AUTO_DETECT_DNS = 50,
    MENU_FONT_SIZE = 55,
    MENU_FONT_FACE = 56,
    CAPTION_SHADOW = 107,
    NC_APPEARANCE = 108,
    PROMPT_DATE_FORMAT = 112,
    FOCUS_BRIGHTNESS = 121,
};

// Bold adds 1 and italics 2, so results run from 0 to 3. fixed_font_style_get relies on that range
// when it adds 8.
int32_t style_of(int32_t bold, int32_t italics)
{
    return (setting_get_bool(bold) ? 1 : 0) | (setting_get_bool(italics) ? 2 : 0);
}

} // namespace

String control_font_face_get()
{
    return setting_text_get(CONTROL_FONT_FACE);
}
void control_font_face_set(const String& face)
{
    typed_set(CONTROL_FONT_FACE, Var(face));
}
double control_font_size_get()
{
    return setting_get_double(CONTROL_FONT_SIZE);
}
void control_font_size_set(double points)
{
    // The limits hold for sizes set through here and through control_font_size_adjust. A number
    // that comes from settings.ini or a direct setting_write is not clamped, and the getter
    // returns it as it stands.
    typed_set(CONTROL_FONT_SIZE, var_double(std::clamp(points, 2.0, 50.0)));
}
void control_font_size_adjust(double delta)
{
    // Starts from the value in force, so a step away from the default works before anything is
    // stored. 49.5 plus 1 ends at 50.
    control_font_size_set(control_font_size_get() + delta);
}

int32_t control_font_pixels_get()
{
    // Converts at 72 points to the inch: 12 points at 96 dpi are 16 pixels, and 11 points are
    // 14.67, cut to 14. The factor lies slightly above 1/72, which keeps a product such as the 16
    // from landing just below the whole number and being cut to 15.
    return int32_t(std::trunc(screen_dpi_y_get() * control_font_size_get() * 0.01388888888889));
}

int32_t control_font_charset_get()
{
    const int32_t charset = setting_get_int(CONTROL_FONT_CHARSET);
    return charset < 0 ? 1 : charset;
}

int32_t control_font_code_page_get()
{
    // control_font_charset_get doesn't return negative numbers, so -1 makes the first call do the
    // lookup. After that it is repeated when the charset differs from the cached one.
    static int32_t cached_charset = -1;
    static int32_t cached_code_page = 0;
    const int32_t charset = control_font_charset_get();
    if (charset != cached_charset) {
        cached_charset = charset;
        cached_code_page = gdi_charset_code_page_get(charset);
        // Both -1 and 0 mean that the charset gave no usable code page. The system's ANSI page
        // stands in and is cached like one that was found, so a failed lookup isn't repeated
        // either.
        if (cached_code_page == -1 || cached_code_page == 0)
            cached_code_page = ansi_code_page_get();
    }
    return cached_code_page;
}

int32_t control_font_style_get()
{
    return style_of(CONTROL_FONT_BOLD, CONTROL_FONT_ITALICS);
}
String fixed_font_face_get()
{
    return setting_text_get(FIXED_FONT_FACE);
}
void fixed_font_face_set(const String& face)
{
    typed_set(FIXED_FONT_FACE, Var(face));
}
int32_t fixed_font_style_get()
{
    // 8 lies above the two bits style_of uses, so the sum runs from 8 to 11 and bold and italics
    // can still be read from it.
    return 8 + style_of(FIXED_FONT_BOLD, FIXED_FONT_ITALICS);
}
void caption_font_face_set(const String& face)
{
    typed_set(CAPTION_FONT_FACE, Var(face));
}
String menubar_font_face_get()
{
    return setting_text_get(MENUBAR_FONT_FACE);
}
void menubar_font_face_set(const String& face)
{
    typed_set(MENUBAR_FONT_FACE, Var(face));
}
String menu_font_face_get()
{
    return setting_text_get(MENU_FONT_FACE);
}
void menu_font_face_set(const String& face)
{
    typed_set(MENU_FONT_FACE, Var(face));
}
int32_t menubar_font_style_get()
{
    return style_of(MENUBAR_FONT_BOLD, MENUBAR_FONT_ITALICS);
}

double menu_font_size_get()
{
    // A setting from 0 to 1 maps to 0.25 to 3.25 times the control font, with equal size at the
    // default: 0.25 * 3 + 0.25 = 1. The factor 1.08 comes on top, so a 12-point control font gives
    // 12.96 points.
    return control_font_size_get() * (setting_get_double(MENU_FONT_SIZE) * 3 + 0.25) * 1.08;
}

bool caption_shadow_get()
{
    return setting_get_bool(CAPTION_SHADOW);
}
double focus_brightness_get()
{
    // Clamped on reading, because settings.ini may hold any number and loading doesn't check it.
    return std::clamp(setting_get_double(FOCUS_BRIGHTNESS), 0.2, 2.0);
}

bool own_frame_drawing_get()
{
    // 0 is decided anew at each call from translucency_available. 2 shares the default branch with
    // numbers the setting's list doesn't offer, so an odd value in settings.ini means drawing by
    // the program itself.
    switch (setting_get_int(NC_APPEARANCE)) {
    case 1:
        return false;
    case 0:
        return !translucency_available();
    default:
        return true;
    }
}

bool prompt_date_format_get()
{
    return setting_get_bool(PROMPT_DATE_FORMAT);
}
void prompt_date_format_set(bool on)
{
    typed_set(PROMPT_DATE_FORMAT, var_bool(on));
}
bool dns_use_os_get()
{
    return setting_get_bool(USE_OS_DNS);
}
void dns_use_os_set(bool on)
{
    typed_set(USE_OS_DNS, var_bool(on));
}
bool dns_auto_detect_get()
{
    return setting_get_bool(AUTO_DETECT_DNS);
}
String dns_address_get()
{
    return setting_text_get(DNS_ADDRESS);
}
int32_t dns_timeout_get()
{
    return setting_get_int(DNS_TIMEOUT);
}

int32_t dns_port_get()
{
    const int32_t port = setting_get_int(DNS_PORT);
    // 0, a negative number and anything above 65535 can't be a port, so the registered default is
    // returned instead. The setting itself is not corrected.
    return port <= 0 || port > 65535 ? 53 : port;
}

namespace {

// default_fonts_set gives these settings one common face, while default_fonts_keep restores each
// from its own entry. The latter sizes its arrays from this list, so an added setting is picked up
// by both.
constexpr int32_t PROPORTIONAL_FACES[]
    = { CONTROL_FONT_FACE, CAPTION_FONT_FACE, MENU_FONT_FACE, MENUBAR_FONT_FACE };

} // namespace

void default_fonts_set()
{
    // Looked up once and used for all the proportional settings. Each typed_set stores and
    // announces by itself, but one whose stored text already is this face causes neither.
    const String proportional = face_from_list("Segoe UI,Calibri,Verdana,Tahoma,Georgia");
    for (int32_t number : PROPORTIONAL_FACES)
        typed_set(number, Var(proportional));
    typed_set(FIXED_FONT_FACE,
        Var(face_from_list("Consolas,Lucida Sans Typewriter,Lucida Console,Courier New,Courier")));
}

bool default_fonts_keep(INI_File& earlier)
{
    // The earlier faces are considered only with an unseen window system. This and the other false
    // result come before the first write, so false means that no setting was changed.
    if (!os::window_system_is_unseen())
        return false;
    settings_register_all();
    const String section("Corvane");
    String faces[std::size(PROPORTIONAL_FACES) + 1];
    int32_t numbers[std::size(PROPORTIONAL_FACES) + 1];
    std::copy(std::begin(PROPORTIONAL_FACES), std::end(PROPORTIONAL_FACES), numbers);
    // The fixed-pitch face takes the slot behind the proportional ones, which is what the + 1 in
    // both arrays is for.
    numbers[std::size(PROPORTIONAL_FACES)] = FIXED_FONT_FACE;
    // All faces are collected before the first is written, so one missing or empty entry leaves
    // the settings as they were. Writing inside this loop could leave a mixture of earlier and
    // present faces.
    for (size_t i = 0; i < std::size(numbers); ++i) {
        const Corvane_Setting* setting = setting_get(numbers[i]);
        if (!setting || !setting->key || !earlier.value_get(section, String(setting->key), faces[i])
            || faces[i].is_empty())
            return false;
    }
    for (size_t i = 0; i < std::size(numbers); ++i)
        typed_set(numbers[i], Var(faces[i]));
    return true;
}
