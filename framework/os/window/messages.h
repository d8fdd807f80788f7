/*
 * Defines the numeric vocabulary shared by window code: message numbers, style and flag bits,
 * hit-test, key and command codes. Apart from message_is_key_or_mouse, which sorts message numbers
 * by range, it holds only compile-time constants and no state. Several groups depend on their
 * values being adjacent or at a fixed distance from another group, so changing or inserting a
 * number can break range tests and conversions. Numbers are unique only within a group: the same
 * value often means something else in another one, and some names in a group are deliberate
 * aliases.
 */
#pragma once
// Message numbers, flag values and codes of the window system. They keep the numbers of the window
// manager the framework was designed against, so that the framework's message, key and hit-test tables
// stand as written.

#include <cstdint>

namespace os {

// Window messages.
constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_ENABLE = 0x000A;
constexpr std::uint32_t WM_SETTEXT = 0x000C;
constexpr std::uint32_t WM_GETTEXT = 0x000D;
constexpr std::uint32_t WM_GETTEXTLENGTH = 0x000E;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
constexpr std::uint32_t WM_SYSCOLORCHANGE = 0x0015;
constexpr std::uint32_t WM_ENDSESSION = 0x0016;
constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
constexpr std::uint32_t WM_SETTINGCHANGE = 0x001A;
constexpr std::uint32_t WM_DEVMODECHANGE = 0x001B;
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr std::uint32_t WM_SETCURSOR = 0x0020;
constexpr std::uint32_t WM_MOUSEACTIVATE = 0x0021;
constexpr std::uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr std::uint32_t WM_SETFONT = 0x0030; // wParam the font, low word of lParam: redraw
constexpr std::uint32_t WM_GETFONT = 0x0031; // the font a WM_SETFONT gave, none before
constexpr std::uint32_t WM_WINDOWPOSCHANGING = 0x0046;
constexpr std::uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr std::uint32_t WM_NOTIFY = 0x004E;
constexpr std::uint32_t WM_CONTEXTMENU = 0x007B;
constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr std::uint32_t WM_SETICON = 0x0080;
constexpr std::uint32_t WM_NCCREATE = 0x0081;
constexpr std::uint32_t WM_NCDESTROY = 0x0082;
constexpr std::uint32_t WM_NCCALCSIZE = 0x0083;
constexpr std::uint32_t WM_NCHITTEST = 0x0084;
constexpr std::uint32_t WM_NCPAINT = 0x0085;
constexpr std::uint32_t WM_NCACTIVATE = 0x0086;
// Start of a gapless run to WM_NCMBUTTONDBLCLK that message_is_key_or_mouse tests as one range.
// Each value is its client counterpart minus 0x0160: WM_LBUTTONDOWN 0x0201 less 0x0160 is
// WM_NCLBUTTONDOWN 0x00A1.
constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
constexpr std::uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr std::uint32_t WM_NCLBUTTONUP = 0x00A2;
constexpr std::uint32_t WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr std::uint32_t WM_NCRBUTTONDOWN = 0x00A4;
constexpr std::uint32_t WM_NCRBUTTONUP = 0x00A5;
constexpr std::uint32_t WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr std::uint32_t WM_NCMBUTTONDOWN = 0x00A7;
constexpr std::uint32_t WM_NCMBUTTONUP = 0x00A8;
constexpr std::uint32_t WM_NCMBUTTONDBLCLK = 0x00A9;
// A range bound with the same value as WM_KEYDOWN, so the two cannot both be case labels in one
// switch.
constexpr std::uint32_t WM_KEYFIRST = 0x0100;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_DEADCHAR = 0x0103;
// The four SYS key messages are the plain ones plus 4, in the same order: WM_CHAR 0x0102 becomes
// WM_SYSCHAR 0x0106.
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_SYSCHAR = 0x0106;
constexpr std::uint32_t WM_SYSDEADCHAR = 0x0107;
constexpr std::uint32_t WM_UNICHAR = 0x0109;
// Inclusive bound, equal to WM_UNICHAR. A key message numbered above it would be missed by
// message_is_key_or_mouse.
constexpr std::uint32_t WM_KEYLAST = 0x0109;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_INITMENU = 0x0116;
constexpr std::uint32_t WM_MENUCHAR = 0x0120;
constexpr std::uint32_t WM_MOUSEFIRST = 0x0200;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
// Buttons come in threes of down, up and double click: left from 0x0201, right from 0x0204, middle
// from 0x0207.
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr std::uint32_t WM_MOUSEHWHEEL = 0x020E;
// Inclusive bound, equal to WM_MOUSEHWHEEL. The range also takes in 0x020B to 0x020D, which have
// no name here.
constexpr std::uint32_t WM_MOUSELAST = 0x020E;
constexpr std::uint32_t WM_SIZING = 0x0214;
constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr std::uint32_t WM_MOVING = 0x0216;
constexpr std::uint32_t WM_POWERBROADCAST = 0x0218;
constexpr std::uint32_t WM_DEVICECHANGE = 0x0219;
constexpr std::uint32_t WM_ENTERSIZEMOVE = 0x0231;
constexpr std::uint32_t WM_EXITSIZEMOVE = 0x0232;
// Lies outside the WM_MOUSEFIRST to WM_MOUSELAST range, so message_is_key_or_mouse answers false
// for it, as it does for WM_CAPTURECHANGED.
constexpr std::uint32_t WM_MOUSELEAVE = 0x02A3;
constexpr std::uint32_t WM_PRINT = 0x0317;
constexpr std::uint32_t WM_APPCOMMAND = 0x0319;
constexpr std::uint32_t WM_CLIPBOARDUPDATE = 0x031D;
constexpr std::uint32_t WM_USER = 0x0400;
// Private numbers from here must stay below REGISTERED_MESSAGE_FIRST, which leaves 0x8000 to
// 0xBFFF; higher ones could coincide with a registered name.
constexpr std::uint32_t WM_APP = 0x8000;

// Messages registered by name are numbered in this range, the same number in every process.
constexpr std::uint32_t REGISTERED_MESSAGE_FIRST = 0xC000;
// Inclusive, so the range holds 0xFFFF - 0xC000 + 1 = 16384 numbers. The name registry sizes its
// table from these two bounds and adds the line index to the first, so processes sharing a table
// must agree on them.
constexpr std::uint32_t REGISTERED_MESSAGE_LAST = 0xFFFF;

// Window styles.
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is zero and cannot be tested with &; it amounts to having neither WS_POPUP nor
// WS_CHILD.
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_DISABLED = 0x08000000;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr std::uint32_t WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER | WS_DLGFRAME. A test for a caption has to compare (style & WS_CAPTION) ==
// WS_CAPTION, since a nonzero result may come from a border alone.
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
constexpr std::uint32_t WS_VSCROLL = 0x00200000;
constexpr std::uint32_t WS_HSCROLL = 0x00100000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
// Extended styles belong in a word of their own, because their bits reuse those of the plain
// styles: WS_EX_LAYERED equals WS_SYSMENU, WS_EX_NOACTIVATE equals WS_DISABLED and
// WS_EX_COMPOSITED equals WS_CLIPCHILDREN.
constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;
constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
constexpr std::uint32_t WS_EX_NOACTIVATE = 0x08000000;
constexpr std::uint32_t WS_EX_LAYERED = 0x00080000;
constexpr std::uint32_t WS_EX_COMPOSITED = 0x02000000;

// Class styles.
constexpr std::uint32_t CS_VREDRAW = 0x0001;
constexpr std::uint32_t CS_HREDRAW = 0x0002;
constexpr std::uint32_t CS_DBLCLKS = 0x0008;
constexpr std::uint32_t CS_OWNDC = 0x0020;
// The same bit as WS_MINIMIZEBOX, so class styles must not be mixed into a window's style word.
constexpr std::uint32_t CS_DROPSHADOW = 0x00020000;

// Indexes of window_long_get/set.
constexpr int GWL_STYLE = -16;
// These indexes are negative and need a signed type; as an unsigned 32-bit value, -20 would turn
// into 0xFFFFFFEC.
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_ID = -12;
constexpr int GWL_USERDATA = -21;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
// Alias of SW_SHOWMAXIMIZED; a switch can list only one of them. SW_MINIMIZE and SW_SHOWMINIMIZED,
// by contrast, are different values.
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// WM_SHOWWINDOW causes (lParam).
constexpr int SW_PARENTCLOSING = 1;
// The causes overlap the show commands in value (2 is also SW_SHOWMINIMIZED), so which list
// applies depends on where the number came from.
constexpr int SW_OTHERZOOM = 2;
constexpr int SW_PARENTOPENING = 3;
constexpr int SW_OTHERUNZOOM = 4;

// window_position_set flags.
constexpr std::uint32_t SWP_NOSIZE = 0x0001;
constexpr std::uint32_t SWP_NOMOVE = 0x0002;
constexpr std::uint32_t SWP_NOZORDER = 0x0004;
constexpr std::uint32_t SWP_NOREDRAW = 0x0008;
constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
// The flags are single bits to be combined. A frame refresh that leaves size, place and order
// alone is SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED, or 0x0027.
constexpr std::uint32_t SWP_FRAMECHANGED = 0x0020;
constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;
constexpr std::uint32_t SWP_HIDEWINDOW = 0x0080;
constexpr std::uint32_t SWP_NOOWNERZORDER = 0x0200;

// WM_SIZE kinds.
constexpr int SIZE_RESTORED = 0;
constexpr int SIZE_MINIMIZED = 1;
// Not interchangeable with the show commands: maximized is 2 here, but SW_SHOWMAXIMIZED is 3.
constexpr int SIZE_MAXIMIZED = 2;
constexpr int SIZE_MAXSHOW = 3;
constexpr int SIZE_MAXHIDE = 4;

// WM_ACTIVATE states.
constexpr int WA_INACTIVE = 0;
constexpr int WA_ACTIVE = 1;
// Both nonzero states mean active, so code that only asks whether the window is active should
// compare with WA_INACTIVE, not with WA_ACTIVE.
constexpr int WA_CLICKACTIVE = 2;

// WM_MOUSEACTIVATE answers.
constexpr int MA_ACTIVATE = 1;
constexpr int MA_NOACTIVATE = 3;

// Peek flags; the high word chooses the kinds of message to look at.
constexpr std::uint32_t PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is zero, merely the absence of this bit, and cannot be tested with &.
constexpr std::uint32_t PM_REMOVE = 0x0001;
constexpr std::uint32_t PM_NOYIELD = 0x0002;
// With PM_QS_NONINPUT: key and mouse messages posted to the queue (a translated key's WM_CHAR) wait
// with the input too, so that a loop that must not act on input leaves all of it, in its order.
constexpr std::uint32_t PM_INPUT_WAITS = 0x0004;
// The QS_ bits are unshifted. Peek flags need the PM_QS_ forms below: QS_KEY passed directly has
// the value of PM_REMOVE, and QS_MOUSEBUTTON that of PM_INPUT_WAITS.
constexpr std::uint32_t QS_KEY = 0x0001;
constexpr std::uint32_t QS_MOUSEMOVE = 0x0002;
constexpr std::uint32_t QS_MOUSEBUTTON = 0x0004;
constexpr std::uint32_t QS_POSTMESSAGE = 0x0008;
constexpr std::uint32_t QS_TIMER = 0x0010;
constexpr std::uint32_t QS_PAINT = 0x0020;
constexpr std::uint32_t QS_SENDMESSAGE = 0x0040;
constexpr std::uint32_t QS_HOTKEY = 0x0080;
constexpr std::uint32_t QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr std::uint32_t QS_INPUT = QS_MOUSE | QS_KEY;
// QS_INPUT is 0x0007, so this is 0x00070000. The shift keeps the kinds clear of the PM_ bits in
// the low word.
constexpr std::uint32_t PM_QS_INPUT = QS_INPUT << 16;
// Covers hotkeys and timers besides posted messages: 0x0008 | 0x0080 | 0x0010 is 0x0098, shifted
// to 0x00980000. With the paint and sent-message bits, PM_QS_NONINPUT comes to 0x00F80000, which
// shares no bit with PM_QS_INPUT.
constexpr std::uint32_t PM_QS_POSTMESSAGE = (QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16;
constexpr std::uint32_t PM_QS_PAINT = QS_PAINT << 16;
constexpr std::uint32_t PM_QS_SENDMESSAGE = QS_SENDMESSAGE << 16;
// Everything but the keyboard and the pointer: for a loop that leaves input waiting for later.
constexpr std::uint32_t PM_QS_NONINPUT = PM_QS_POSTMESSAGE | PM_QS_PAINT | PM_QS_SENDMESSAGE;

// Keyboard and mouse messages (client and non-client).
constexpr bool message_is_key_or_mouse(std::uint32_t message)
{
    // Three inclusive ranges, so unnamed numbers inside them count too: 0x0108 is taken as a key
    // and 0x020C as a mouse message. Related messages outside them, such as WM_SETCURSOR,
    // WM_NCHITTEST and WM_MOUSELEAVE, give false.
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST)
        || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
        || (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

// Mouse key state in the wParam of mouse messages.
constexpr std::uint32_t MK_LBUTTON = 0x0001;
constexpr std::uint32_t MK_RBUTTON = 0x0002;
constexpr std::uint32_t MK_SHIFT = 0x0004;
constexpr std::uint32_t MK_CONTROL = 0x0008;
// These bits are not the virtual-key codes: the middle button is 0x10 here but VK_MBUTTON is 0x04,
// which as a mask would test MK_SHIFT.
constexpr std::uint32_t MK_MBUTTON = 0x0010;
// One wheel notch. Fine-grained devices may send less per message, so a receiver that counts
// notches should add up the remainders: three turns of 40 make one. It is signed so that dividing
// a backward turn of -120 yields -1.
constexpr int WHEEL_DELTA = 120;

// Hit-test codes (WM_NCHITTEST).
constexpr int HTERROR = -2;
// Hit-test codes need a signed type, as two of them are negative; read as unsigned, -1 would be
// greater than every other code.
constexpr int HTTRANSPARENT = -1;
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSYSMENU = 3;
constexpr int HTGROWBOX = 4;
constexpr int HTMENU = 5;
constexpr int HTHSCROLL = 6;
constexpr int HTVSCROLL = 7;
constexpr int HTMINBUTTON = 8;
constexpr int HTMAXBUTTON = 9;
// The eight sizing edges and corners run without a gap from here to HTBOTTOMRIGHT, 10 to 17, so
// one range test finds them. HTBORDER, 18, falls just outside.
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;
constexpr int HTBORDER = 18;
constexpr int HTCLOSE = 20;
constexpr int HTHELP = 21;

// System commands (WM_SYSCOMMAND, compared after masking with 0xFFF0).
constexpr std::uint32_t SC_SIZE = 0xF000;
// The mask drops the low four bits, which may carry detail: 0xF012 & 0xFFF0 is 0xF010, this
// command. A direct comparison would miss it.
constexpr std::uint32_t SC_MOVE = 0xF010;
constexpr std::uint32_t SC_MINIMIZE = 0xF020;
constexpr std::uint32_t SC_MAXIMIZE = 0xF030;
constexpr std::uint32_t SC_CLOSE = 0xF060;
constexpr std::uint32_t SC_KEYMENU = 0xF100;
constexpr std::uint32_t SC_RESTORE = 0xF120;
constexpr std::uint32_t SC_SCREENSAVE = 0xF140;

// Special window handles. A broadcast reaches every top-level framework window of every process on
// the display; the insert-after handles order windows.
constexpr std::uintptr_t HWND_BROADCAST_VALUE = 0xFFFF;

// Answers of WM_QUERYENDSESSION-like queries that refuse.
constexpr std::int32_t BROADCAST_QUERY_DENY = 0x424D5144;

// Standard cursors (cursor_load).
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_UPARROW = 32516;
// The sizing cursors follow a different order from the hit-test edges, and one shape serves two
// opposite edges or corners, so choosing a cursor takes a lookup instead of an offset.
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;
constexpr int IDC_SIZEALL = 32646;
constexpr int IDC_NO = 32648;
constexpr int IDC_HAND = 32649;
constexpr int IDC_APPSTARTING = 32650;
constexpr int IDC_HELP = 32651;

// Clipboard formats. Registered formats are numbered from 0xC000 like registered messages.
constexpr std::uint32_t CF_TEXT = 1;
constexpr std::uint32_t CF_BITMAP = 2;
constexpr std::uint32_t CF_DIB = 8;
constexpr std::uint32_t CF_UNICODETEXT = 13;
// The predefined formats are far below 0xC000 and cannot meet a registered one. Registered formats
// share the name table with messages, so one name gives the same number for both uses.
constexpr std::uint32_t CF_HDROP = 15;

// Virtual-key codes.
constexpr std::uint32_t VK_LBUTTON = 0x01;
constexpr std::uint32_t VK_RBUTTON = 0x02;
// Not a mouse button, though it sits between two of them; a range test from VK_LBUTTON to
// VK_MBUTTON would include it.
constexpr std::uint32_t VK_CANCEL = 0x03;
constexpr std::uint32_t VK_MBUTTON = 0x04;
constexpr std::uint32_t VK_BACK = 0x08;
constexpr std::uint32_t VK_TAB = 0x09;
constexpr std::uint32_t VK_CLEAR = 0x0C;
constexpr std::uint32_t VK_RETURN = 0x0D;
constexpr std::uint32_t VK_SHIFT = 0x10;
constexpr std::uint32_t VK_CONTROL = 0x11;
// The Alt key. This and the two before it do not tell left from right; the sided codes start at
// VK_LSHIFT.
constexpr std::uint32_t VK_MENU = 0x12;
constexpr std::uint32_t VK_PAUSE = 0x13;
constexpr std::uint32_t VK_CAPITAL = 0x14;
constexpr std::uint32_t VK_ESCAPE = 0x1B;
constexpr std::uint32_t VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
constexpr std::uint32_t VK_PRIOR = 0x21;
constexpr std::uint32_t VK_NEXT = 0x22;
constexpr std::uint32_t VK_END = 0x23;
constexpr std::uint32_t VK_HOME = 0x24;
constexpr std::uint32_t VK_LEFT = 0x25;
constexpr std::uint32_t VK_UP = 0x26;
constexpr std::uint32_t VK_RIGHT = 0x27;
constexpr std::uint32_t VK_DOWN = 0x28;
constexpr std::uint32_t VK_SNAPSHOT = 0x2C;
constexpr std::uint32_t VK_INSERT = 0x2D;
constexpr std::uint32_t VK_DELETE = 0x2E;
constexpr std::uint32_t VK_HELP = 0x2F;
// The jump from 0x2F leaves room for the digit and letter keys, whose codes are their ASCII
// characters: '0' is 0x30 and 'A' is 0x41. They therefore have no constants here.
constexpr std::uint32_t VK_LWIN = 0x5B;
constexpr std::uint32_t VK_RWIN = 0x5C;
constexpr std::uint32_t VK_APPS = 0x5D;
// The digit is the code minus this value: 0x67 - 0x60 is 7.
constexpr std::uint32_t VK_NUMPAD0 = 0x60;
constexpr std::uint32_t VK_NUMPAD1 = 0x61;
constexpr std::uint32_t VK_NUMPAD2 = 0x62;
constexpr std::uint32_t VK_NUMPAD3 = 0x63;
constexpr std::uint32_t VK_NUMPAD4 = 0x64;
constexpr std::uint32_t VK_NUMPAD5 = 0x65;
constexpr std::uint32_t VK_NUMPAD6 = 0x66;
constexpr std::uint32_t VK_NUMPAD7 = 0x67;
constexpr std::uint32_t VK_NUMPAD8 = 0x68;
constexpr std::uint32_t VK_NUMPAD9 = 0x69;
constexpr std::uint32_t VK_MULTIPLY = 0x6A;
constexpr std::uint32_t VK_ADD = 0x6B;
constexpr std::uint32_t VK_SEPARATOR = 0x6C;
constexpr std::uint32_t VK_SUBTRACT = 0x6D;
constexpr std::uint32_t VK_DECIMAL = 0x6E;
constexpr std::uint32_t VK_DIVIDE = 0x6F;
// Function key n is 0x6F + n, so F10 is 0x79.
constexpr std::uint32_t VK_F1 = 0x70;
constexpr std::uint32_t VK_F2 = 0x71;
constexpr std::uint32_t VK_F3 = 0x72;
constexpr std::uint32_t VK_F4 = 0x73;
constexpr std::uint32_t VK_F5 = 0x74;
constexpr std::uint32_t VK_F6 = 0x75;
constexpr std::uint32_t VK_F7 = 0x76;
constexpr std::uint32_t VK_F8 = 0x77;
constexpr std::uint32_t VK_F9 = 0x78;
constexpr std::uint32_t VK_F10 = 0x79;
constexpr std::uint32_t VK_F11 = 0x7A;
constexpr std::uint32_t VK_F12 = 0x7B;
constexpr std::uint32_t VK_NUMLOCK = 0x90;
constexpr std::uint32_t VK_SCROLL = 0x91;
// Left codes are even and right codes odd, in the order of the unsided keys. The unsided code is
// 0x10 + (code - 0xA0) / 2: VK_RMENU 0xA5 gives 0x12, VK_MENU.
constexpr std::uint32_t VK_LSHIFT = 0xA0;
constexpr std::uint32_t VK_RSHIFT = 0xA1;
constexpr std::uint32_t VK_LCONTROL = 0xA2;
constexpr std::uint32_t VK_RCONTROL = 0xA3;
constexpr std::uint32_t VK_LMENU = 0xA4;
constexpr std::uint32_t VK_RMENU = 0xA5;
constexpr std::uint32_t VK_BROWSER_BACK = 0xA6;
constexpr std::uint32_t VK_BROWSER_FORWARD = 0xA7;
// Listed out of numeric order: the volume keys follow VK_BROWSER_HOME, 0xAC. From VK_BROWSER_BACK
// to VK_LAUNCH_APP2 the codes run without a gap.
constexpr std::uint32_t VK_VOLUME_MUTE = 0xAD;
constexpr std::uint32_t VK_VOLUME_DOWN = 0xAE;
constexpr std::uint32_t VK_VOLUME_UP = 0xAF;
constexpr std::uint32_t VK_BROWSER_REFRESH = 0xA8;
constexpr std::uint32_t VK_BROWSER_STOP = 0xA9;
constexpr std::uint32_t VK_BROWSER_SEARCH = 0xAA;
constexpr std::uint32_t VK_BROWSER_FAVORITES = 0xAB;
constexpr std::uint32_t VK_BROWSER_HOME = 0xAC;
constexpr std::uint32_t VK_MEDIA_NEXT_TRACK = 0xB0;
constexpr std::uint32_t VK_MEDIA_PREV_TRACK = 0xB1;
constexpr std::uint32_t VK_MEDIA_STOP = 0xB2;
constexpr std::uint32_t VK_MEDIA_PLAY_PAUSE = 0xB3;
constexpr std::uint32_t VK_LAUNCH_MAIL = 0xB4;
constexpr std::uint32_t VK_LAUNCH_MEDIA_SELECT = 0xB5;
constexpr std::uint32_t VK_LAUNCH_APP1 = 0xB6;
constexpr std::uint32_t VK_LAUNCH_APP2 = 0xB7;

// Application commands of WM_APPCOMMAND: the command is in bits 16-27 of lParam, the device in bits
// 28-31 (FAPPCOMMAND_KEY for a key), the MK_* state in bits 0-15; wParam is the window the command
// started in. The media and browser keys give them through the default window procedure.
constexpr std::uint32_t APPCOMMAND_BROWSER_BACKWARD = 1;
// Each command is its key's code minus 0xA5, from VK_BROWSER_BACK (1) to VK_LAUNCH_APP2 (18).
// VK_MEDIA_PLAY_PAUSE 0xB3 gives 14, which with MK_CONTROL held makes an lParam of 0x000E0008.
constexpr std::uint32_t APPCOMMAND_BROWSER_FORWARD = 2;
constexpr std::uint32_t APPCOMMAND_BROWSER_REFRESH = 3;
constexpr std::uint32_t APPCOMMAND_BROWSER_STOP = 4;
constexpr std::uint32_t APPCOMMAND_BROWSER_SEARCH = 5;
constexpr std::uint32_t APPCOMMAND_BROWSER_FAVORITES = 6;
constexpr std::uint32_t APPCOMMAND_BROWSER_HOME = 7;
constexpr std::uint32_t APPCOMMAND_VOLUME_MUTE = 8;
constexpr std::uint32_t APPCOMMAND_VOLUME_DOWN = 9;
constexpr std::uint32_t APPCOMMAND_VOLUME_UP = 10;
constexpr std::uint32_t APPCOMMAND_MEDIA_NEXTTRACK = 11;
constexpr std::uint32_t APPCOMMAND_MEDIA_PREVIOUSTRACK = 12;
constexpr std::uint32_t APPCOMMAND_MEDIA_STOP = 13;
constexpr std::uint32_t APPCOMMAND_MEDIA_PLAY_PAUSE = 14;
constexpr std::uint32_t APPCOMMAND_LAUNCH_MAIL = 15;
constexpr std::uint32_t APPCOMMAND_LAUNCH_MEDIA_SELECT = 16;
constexpr std::uint32_t APPCOMMAND_LAUNCH_APP1 = 17;
constexpr std::uint32_t APPCOMMAND_LAUNCH_APP2 = 18;
// Zero, so the device bits must be masked out and compared with it; an & test would never succeed.
constexpr std::uint32_t FAPPCOMMAND_KEY = 0;
// Virtual-key codes again, not application commands. The character an OEM key types depends on the
// keyboard layout.
constexpr std::uint32_t VK_OEM_1 = 0xBA;
constexpr std::uint32_t VK_OEM_PLUS = 0xBB;
constexpr std::uint32_t VK_OEM_COMMA = 0xBC;
constexpr std::uint32_t VK_OEM_MINUS = 0xBD;
constexpr std::uint32_t VK_OEM_PERIOD = 0xBE;
constexpr std::uint32_t VK_OEM_2 = 0xBF;
constexpr std::uint32_t VK_OEM_3 = 0xC0;
// The codes jump here from 0xC0 to 0xDB, so the OEM keys cannot be tested as one range.
constexpr std::uint32_t VK_OEM_4 = 0xDB;
constexpr std::uint32_t VK_OEM_5 = 0xDC;
constexpr std::uint32_t VK_OEM_6 = 0xDD;
constexpr std::uint32_t VK_OEM_7 = 0xDE;
// The key of an input method: its committed characters arrive on it.
constexpr std::uint32_t VK_PROCESSKEY = 0xE5;
// A key that types a character without a virtual key of its own (a letter of another alphabet).
constexpr std::uint32_t VK_PACKET = 0xE7;

// Bits of a key message's lParam: repeat count in bits 0-15, scan code in 16-23, then these.
constexpr std::uint32_t KF_EXTENDED_BIT = 1u << 24;
// These masks apply to the whole lParam, not to its high word. An extended key with scan code 0x4D
// and repeat count 1 has 0x014D0001, and Alt held adds 0x20000000.
constexpr std::uint32_t KF_ALTDOWN_BIT = 1u << 29;
constexpr std::uint32_t KF_REPEAT_BIT = 1u << 30;
// The 1u matters: the result is the unsigned value 0x80000000, the top bit of 32, which a signed
// int cannot hold.
constexpr std::uint32_t KF_UP_BIT = 1u << 31;

} // namespace os
