#include "framework/window/registered_messages.h"

#include "framework/core/code_page.h"
#include "framework/os/utf.h"
#include "framework/os/window/global_atoms.h"
#include "framework/os/window/private_file.h"
#include "framework/os/window/window_system.h"
#include "framework/window/message_table.h"
#include "framework/window/window_base.h"

namespace {

// The largest text a string message may carry through its file.
constexpr std::size_t STRING_MESSAGE_FILE_MAX = 64u << 20;
constexpr int32_t CODE_PAGE_ANSI = 1252;

uint32_t g_key_up = 0;
uint32_t g_key_down = 0;
uint32_t g_string = 0;
uint32_t g_string_wide = 0;
bool g_keys_registered = false;
bool g_strings_registered = false;

std::u16string ansi_to_u16(const char* bytes, int32_t length)
{
    String wide;
    if (length <= 0 || !multibyte_to_wide(bytes, length, wide, CODE_PAGE_ANSI))
        return {};
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

// An atom carrying a text, with the path of its file when it needed one.
struct Carrier {
    uint16_t atom = 0;
    std::string path;
};

Carrier carrier_make(std::u16string_view text, std::string_view bytes)
{
    Carrier carrier;
    if (text.empty())
        return carrier;
    if (text.size() <= size_t(STRING_MESSAGE_INLINE_MAX)) {
        // Atom names are matched without regard to ASCII case: while another text that differs only in
        // case is in flight, adding ours would hand the receiver that text. Ours then goes by file. The
        // check and the add are one step, as another process may send such a text at any moment.
        carrier.atom = os::global_atom_add_exact(u"!" + std::u16string(text));
        if (carrier.atom)
            return carrier;
    }
    carrier.path = os::private_file_create(STRING_MESSAGE_FILE_PREFIX, bytes);
    if (carrier.path.empty())
        return carrier;
    carrier.atom = os::global_atom_add(u":" + os::file_name_to_utf16(carrier.path));
    if (!carrier.atom) {
        os::private_file_remove(carrier.path, STRING_MESSAGE_FILE_PREFIX);
        carrier.path.clear();
    }
    return carrier;
}

Carrier carrier_make_narrow(const String& text)
{
    return carrier_make(
        ansi_to_u16(text.data(), text.length()), std::string_view(text.data(), size_t(text.length())));
}

Carrier carrier_make_wide(const String& text_wide)
{
    std::u16string_view units(text_wide.data_wide(), size_t(text_wide.length_wide()));
    return carrier_make(units, std::string_view(text_wide.data(), size_t(text_wide.length_wide()) * 2));
}

// Posts the atom; an empty text travels as 0. False, with nothing left behind, when the text could not be
// put into an atom or the message could not be posted.
bool carrier_post(
    os::WindowHandle window, uint32_t message, os::WParam wparam, const Carrier& carrier, bool text_empty)
{
    if (!message || (!carrier.atom && !text_empty))
        return false;
    if (os::message_post(window, message, wparam, os::LParam(carrier.atom)))
        return true;
    // Nothing may be left behind: the atom goes, and so does the file (this system has no deletion at the
    // next restart to fall back on).
    if (carrier.atom)
        os::global_atom_delete(carrier.atom);
    if (!carrier.path.empty())
        os::private_file_remove(carrier.path, STRING_MESSAGE_FILE_PREFIX);
    return false;
}

// What a received atom carried: the inline text (UTF-16) or the bytes of its file. Nothing when the atom
// cannot be read, its name has an unknown form, or its file is not one of ours.
struct Payload {
    bool is_file = false;
    std::u16string inline_text;
    std::string file_bytes;
};

std::optional<Payload> carrier_take(os::LParam lparam)
{
    Payload payload;
    if (lparam == 0)
        return payload;
    if (lparam < 0 || lparam > 0xFFFF)
        return std::nullopt;
    auto atom = uint16_t(lparam);
    std::optional<std::u16string> name = os::global_atom_name_get(atom);
    if (!name)
        return std::nullopt;
    os::global_atom_delete(atom);
    if (name->empty())
        return std::nullopt;
    if ((*name)[0] == u'!') {
        payload.inline_text = name->substr(1);
        return payload;
    }
    if ((*name)[0] != u':')
        return std::nullopt;
    std::string path;
    if (!os::file_name_to_bytes(std::u16string_view(*name).substr(1), path))
        return std::nullopt;
    std::optional<std::string> bytes
        = os::private_file_take(path, STRING_MESSAGE_FILE_PREFIX, STRING_MESSAGE_FILE_MAX);
    if (!bytes)
        return std::nullopt;
    payload.is_file = true;
    payload.file_bytes = std::move(*bytes);
    return payload;
}

} // namespace

void key_messages_register()
{
    if (g_keys_registered)
        return;
    g_keys_registered = true;
    g_key_up = os::message_register(KEY_UP_MESSAGE_NAME);
    g_key_down = os::message_register(KEY_DOWN_MESSAGE_NAME);
}

uint32_t key_up_message_get()
{
    return g_key_up;
}
uint32_t key_down_message_get()
{
    return g_key_down;
}

void string_messages_register()
{
    if (g_strings_registered)
        return;
    g_strings_registered = true;
    g_string = os::message_register(STRING_MESSAGE_NAME);
    g_string_wide = os::message_register(STRING_MESSAGE_WIDE_NAME);
    message_handler_add(g_string, string_message_receive);
    message_handler_add(g_string_wide, string_message_receive_wide);
}

uint32_t string_message_get()
{
    return g_string;
}
uint32_t string_message_wide_get()
{
    return g_string_wide;
}

uint16_t string_message_atom_make(const String& text)
{
    return carrier_make_narrow(text).atom;
}

uint16_t string_message_atom_make_wide(const String& text_wide)
{
    return carrier_make_wide(text_wide).atom;
}

bool string_message_send(os::WindowHandle window, os::WParam wparam, const String& text)
{
    if (os::is_null(window))
        return false;
    string_messages_register();
    return carrier_post(window, g_string, wparam, carrier_make_narrow(text), text.is_empty());
}

bool string_message_send_wide(os::WindowHandle window, os::WParam wparam, const String& text_wide)
{
    if (os::is_null(window))
        return false;
    string_messages_register();
    return carrier_post(window, g_string_wide, wparam, carrier_make_wide(text_wide), text_wide.is_empty());
}

os::LResult string_message_receive(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    std::optional<Payload> payload = carrier_take(lparam);
    if (!payload)
        return 0;
    String text;
    if (payload->is_file)
        text.assign_bytes(payload->file_bytes.data(), int32_t(payload->file_bytes.size()));
    else if (!payload->inline_text.empty()
        && !wide_to_multibyte(
            payload->inline_text.data(), int32_t(payload->inline_text.size()), text, CODE_PAGE_ANSI, "?", 0))
        return 0;
    return window.string_message(wparam, text);
}

os::LResult string_message_receive_wide(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    std::optional<Payload> payload = carrier_take(lparam);
    if (!payload || payload->file_bytes.size() % 2 != 0)
        return 0;
    String text;
    if (payload->is_file)
        text.assign_wide_exact(reinterpret_cast<const char16_t*>(payload->file_bytes.data()),
            int32_t(payload->file_bytes.size() / 2));
    else
        text.assign_wide_exact(payload->inline_text.data(), int32_t(payload->inline_text.size()));
    return window.string_message_wide(wparam, text);
}

bool broadcast_post(os::WParam code, os::LParam argument)
{
    const uint32_t broadcast = settings_broadcast_message_get();
    if (!broadcast)
        return false;
    return os::message_post(os::HWND_BROADCAST, broadcast, code, argument);
}

namespace {
BroadcastReceiver g_broadcast_receiver = nullptr;
} // namespace

void broadcast_receiver_set(BroadcastReceiver receiver)
{
    g_broadcast_receiver = receiver;
}

void broadcast_receive(os::WParam code, os::LParam argument)
{
    if (g_broadcast_receiver)
        g_broadcast_receiver(uint32_t(code), int64_t(argument));
}

void idle_resume_post()
{
    if (const uint32_t end_idle = end_idle_message_get())
        os::thread_message_post(end_idle, 0, 0);
}
