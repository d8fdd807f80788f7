/*
 * Makes the two client messages of an NTLMv2 login in memory and does no network work itself.
 * credentials_acquire reduces the password to its hash, the first context_initialize builds the
 * negotiate message, and the second parses the server's challenge and builds the authenticate
 * message from it. m_stage enforces that order, and the negotiate bytes are kept in between
 * because the integrity code covers all three messages. A server that sends a timestamp gets that
 * code; one that does not gets an LMv2 response instead. Text is sent as UTF-16 and numbers as
 * little-endian bytes.
 */
#include "framework/net/ntlm_engine.h"

#include "framework/core/code_page.h"
#include "framework/platform/message_digest.h"

#include <chrono>
#include <cstring>
#include <sys/random.h>
#include <unistd.h>

namespace {

constexpr char SIGNATURE[8] = { 'N', 'T', 'L', 'M', 'S', 'S', 'P', '\0' };
constexpr uint32_t NEGOTIATE_MESSAGE = 1;
constexpr uint32_t CHALLENGE_MESSAGE = 2;
constexpr uint32_t AUTHENTICATE_MESSAGE = 3;

// What the client asks for: Unicode, the target's information, NTLMv2 session security with 128-bit keys
// and key exchange, and signing and sealing (which lets the server give the key exchange).
constexpr uint32_t NEGOTIATE_FLAGS = ntlm_flag::UNICODE | ntlm_flag::REQUEST_TARGET | ntlm_flag::SIGN
    | ntlm_flag::SEAL | ntlm_flag::NTLM | ntlm_flag::ALWAYS_SIGN | ntlm_flag::EXTENDED_SESSION_SECURITY
    | ntlm_flag::VERSION | ntlm_flag::KEY_128 | ntlm_flag::KEY_EXCHANGE | ntlm_flag::KEY_56;

// The negotiate message: signature, type, flags, two empty fields (domain, workstation), the version.
constexpr int32_t NEGOTIATE_SIZE = 40;
// The authenticate message's fixed part, and with the integrity code behind the version.
constexpr int32_t AUTHENTICATE_HEADER = 72;
// Signature and type take 12 bytes, six 8-byte fields reach 60, the flags 64 and the version 72;
// the 16-byte code then ends at 88.
constexpr int32_t AUTHENTICATE_HEADER_WITH_MIC = 88;
constexpr int32_t MIC_OFFSET = 72;
// The challenge message up to and with its target information fields.
constexpr int32_t CHALLENGE_LEAST = 48;

// Attribute-value pairs of the target information.
constexpr uint16_t AV_END = 0;
constexpr uint16_t AV_FLAGS = 6;
constexpr uint16_t AV_TIMESTAMP = 7;
constexpr uint32_t AV_FLAG_MIC_PRESENT = 0x2;

// Seconds from 1601 to 1970, the start of the time of NTLM and of the system's.
constexpr uint64_t EPOCH_1601_SECONDS = 11644473600ULL;
constexpr int NETBIOS_NAME_MOST = 15;

uint16_t read16(const uint8_t* p)
{
    // Little-endian whatever the host's order, and with no need for alignment: 0x34 0x12 gives
    // 0x1234.
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t read32(const uint8_t* p)
{
    // Each byte is widened first, since shifting an int of 0x80 or more by 24 would overflow.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put16(std::string& out, size_t at, uint32_t value)
{
    out[at] = char(value & 0xFF);
    out[at + 1] = char((value >> 8) & 0xFF);
}

void put32(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

void append16(std::string& out, uint32_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

void append32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Secrets are overwritten before their memory goes back.
void wipe(String& text)
{
    if (text.buffer())
        explicit_bzero(text.buffer(), size_t(text.length()));
}

void wipe(std::string& bytes)
{
    // A plain memset could be optimised away, as nothing reads the bytes afterwards. The length
    // stays as it was.
    explicit_bzero(bytes.data(), bytes.size());
}

std::string bytes_of(const uint8_t* bytes, size_t length)
{
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

template <size_t N> std::string bytes_of(const std::array<uint8_t, N>& bytes)
{
    return bytes_of(bytes.data(), N);
}

// UTF-16 little-endian bytes.
std::string unicode_bytes(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char16_t unit : text)
        append16(out, unit);
    return out;
}

std::u16string wide_of_ansi(const String& text)
{
    String wide;
    string_multibyte_to_wide(text, wide, CP_ACP);
    // The result is a separate copy, so a caller that converts a secret has to overwrite it too,
    // as credentials_acquire does.
    std::u16string out(wide.data_wide(), size_t(wide.length_wide()));
    wipe(wide);
    return out;
}

std::array<uint8_t, 16> hmac_md5(const std::string& key, const std::string& data)
{
    String key_text;
    key_text.assign_bytes(key.data(), int32_t(key.size()));
    String data_text;
    data_text.assign_bytes(data.data(), int32_t(data.size()));
    MD5_Digest md5;
    const String mac = hmac_of(md5, key_text, data_text);
    std::array<uint8_t, 16> out {};
    std::memcpy(out.data(), mac.data(), out.size());
    wipe(key_text);
    return out;
}

// The host's name as a workstation name: its first label in capitals, at most 15 characters.
String host_workstation_name()
{
    char name[256] = {};
    // One byte is held back because a truncated name may come without a terminator.
    if (::gethostname(name, sizeof name - 1) != 0)
        return String();
    std::string text(name);
    // Without a dot find gives npos and the whole name stays. "build-server-number7.lan" ends up
    // as "BUILD-SERVER-NU".
    text = text.substr(0, text.find('.'));
    if (text.size() > size_t(NETBIOS_NAME_MOST))
        text.resize(size_t(NETBIOS_NAME_MOST));
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    String wide;
    multibyte_to_wide(text.data(), int(text.size()), wide, CP_ACP);
    return wide;
}

// The parts of a challenge message an answer needs.
struct Challenge {
    uint32_t flags = 0;
    std::string server_challenge;
    std::string target_info; // the pairs up to and with the end pair
    bool has_timestamp = false;
    uint64_t timestamp = 0;
    uint32_t av_flags = 0;
};

int32_t challenge_read(const uint8_t* p, int32_t length, Challenge& out)
{
    // The length is tested first, so the fixed offsets read below, up to byte 47, lie inside the
    // message.
    if (!p || length < CHALLENGE_LEAST || std::memcmp(p, SIGNATURE, sizeof SIGNATURE) != 0
        || read32(p + 8) != CHALLENGE_MESSAGE)
        return SSPI_INVALID_TOKEN;
    out.flags = read32(p + 20);
    out.server_challenge = bytes_of(p + 24, 8);
    // An NTLMv1 server (no target information) or one that speaks only OEM text is not answered.
    if (!(out.flags & ntlm_flag::UNICODE) || !(out.flags & ntlm_flag::TARGET_INFO))
        return SSPI_UNSUPPORTED_FUNCTION;
    const uint32_t info_length = read16(p + 40);
    const uint32_t info_offset = read32(p + 44);
    if (info_length == 0)
        return SSPI_UNSUPPORTED_FUNCTION;
    // Compared by subtraction, since the sum of offset and length could wrap. For a message of 200
    // bytes and an offset of 150, at most 50 bytes of information are accepted.
    if (info_offset > uint32_t(length) || info_length > uint32_t(length) - info_offset)
        return SSPI_INVALID_TOKEN;
    const uint8_t* info = p + info_offset;
    for (uint32_t at = 0;;) {
        // at never passes info_length, because each pair's size is checked before at moves over
        // it, so the subtraction cannot wrap.
        if (info_length - at < 4)
            return SSPI_INVALID_TOKEN; // no end pair
        const uint16_t id = read16(info + at);
        const uint16_t size = read16(info + at + 2);
        if (size > info_length - at - 4)
            return SSPI_INVALID_TOKEN;
        if (id == AV_TIMESTAMP && size == 8) {
            out.has_timestamp = true;
            out.timestamp = uint64_t(read32(info + at + 4)) | uint64_t(read32(info + at + 8)) << 32;
        } else if (id == AV_FLAGS && size == 4) {
            out.av_flags = read32(info + at + 4);
        }
        at += 4 + size;
        if (id == AV_END) {
            out.target_info = bytes_of(info, at);
            return SSPI_OK;
        }
    }
}

// The target information sent back when an integrity code is sent: the server's pairs with the flag
// that says so.
std::string target_info_with_mic(const Challenge& challenge)
{
    std::string out;
    const auto* info = reinterpret_cast<const uint8_t*>(challenge.target_info.data());
    for (size_t at = 0; at + 4 <= challenge.target_info.size();) {
        const uint16_t id = read16(info + at);
        const size_t size = read16(info + at + 2);
        if (id == AV_END)
            break;
        // The server's flags pair is dropped here and written again below with its other bits
        // kept, so that there is only one.
        if (id != AV_FLAGS)
            out.append(challenge.target_info, at, 4 + size);
        at += 4 + size;
    }
    append16(out, AV_FLAGS);
    append16(out, 4);
    append32(out, challenge.av_flags | AV_FLAG_MIC_PRESENT);
    append32(out, AV_END);
    return out;
}

} // namespace

NtlmEntropy ntlm_entropy_system()
{
    NtlmEntropy entropy;
    uint8_t bytes[24];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += size_t(n);
    }
    std::memcpy(entropy.client_challenge.data(), bytes, 8);
    std::memcpy(entropy.session_key.data(), bytes + 8, 16);
    explicit_bzero(bytes, sizeof bytes);
    const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t tenths_of_microseconds
        = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count()) / 100;
    // Counts 100 ns units since 1601. One second after the start of 1970 this is 11644473601 *
    // 10000000 = 116444736010000000.
    entropy.time = EPOCH_1601_SECONDS * 10000000ULL + tenths_of_microseconds;
    return entropy;
}

std::array<uint8_t, 16> ntlm_password_hash(const std::u16string& password)
{
    // The hash is MD4 over the UTF-16 little-endian password without a terminator, and it serves
    // as the key in ntlm_v2_hash.
    std::string bytes = unicode_bytes(password);
    MD4_Digest md4;
    std::array<uint8_t, 16> out {};
    md4.digest_of(bytes.data(), int32_t(bytes.size()), out.data());
    wipe(bytes);
    return out;
}

std::array<uint8_t, 16> ntlm_v2_hash(
    const std::array<uint8_t, 16>& password_hash, const std::u16string& user, const std::u16string& domain)
{
    // Only the user name is put in capitals: user "guest" in domain "Corp" is hashed as
    // "GUESTCorp". The server must arrive at the same text, so the domain's case matters.
    String upper(user.c_str());
    upper.to_upper_wide();
    const std::u16string user_upper(upper.data_wide(), size_t(upper.length_wide()));
    return hmac_md5(bytes_of(password_hash), unicode_bytes(user_upper + domain));
}

std::string ntlm_rc4(const std::string& key, const std::string& data)
{
    uint8_t state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = uint8_t(i);
    // An empty key would make the remainder divide by zero; the state then stays in its starting
    // order.
    if (!key.empty()) {
        uint8_t j = 0;
        for (int i = 0; i < 256; ++i) {
            j = uint8_t(j + state[i] + uint8_t(key[size_t(i) % key.size()]));
            std::swap(state[i], state[j]);
        }
    }
    // RC4 is its own inverse: the same key over the result gives data back, which is how a server
    // recovers the session key.
    std::string out = data;
    uint8_t i = 0, j = 0;
    for (char& c : out) {
        i = uint8_t(i + 1);
        j = uint8_t(j + state[i]);
        std::swap(state[i], state[j]);
        c = char(uint8_t(c) ^ state[uint8_t(state[i] + state[j])]);
    }
    explicit_bzero(state, sizeof state);
    return out;
}

NtlmEngine::NtlmEngine()
    : workstation(host_workstation_name())
{
}

NtlmEngine::~NtlmEngine()
{
    release();
}

std::unique_ptr<NTLM_Package> NtlmEngine::instance_make()
{
    auto instance = std::make_unique<NtlmEngine>();
    // The constructor has just read the host's name again; this engine's value replaces it, so
    // that a changed one carries over. User, hash and stage are not copied, so the new engine
    // needs credentials_acquire first.
    instance->workstation = workstation;
    instance->version = version;
    instance->entropy_source = entropy_source;
    return instance;
}

int32_t NtlmEngine::max_token_size_get(int32_t& size)
{
    size = NTLM_TOKEN_SIZE_MOST;
    return SSPI_OK;
}

int32_t NtlmEngine::credentials_acquire(const String& user, const String& domain, const String& password)
{
    // Forgets an earlier login first, so a refused empty user leaves the stage at NONE and
    // context_initialize answers SSPI_OUT_OF_SEQUENCE.
    release();
    // The logged-on user's credentials belong to a Windows logon; there is none to use here.
    if (user.is_empty())
        return SSPI_NO_CREDENTIALS;
    m_user = wide_of_ansi(user);
    m_domain = wide_of_ansi(domain);
    std::u16string secret = wide_of_ansi(password);
    m_password_hash = ntlm_password_hash(secret);
    explicit_bzero(secret.data(), secret.size() * sizeof(char16_t));
    m_stage = Stage::CREDENTIALS;
    return SSPI_OK;
}

int32_t NtlmEngine::context_initialize(
    const uint8_t* input, int32_t input_length, uint8_t* output, int32_t& output_length)
{
    if (!input) {
        if (m_stage != Stage::CREDENTIALS)
            return SSPI_OUT_OF_SEQUENCE;
        std::string message(SIGNATURE, sizeof SIGNATURE);
        append32(message, NEGOTIATE_MESSAGE);
        append32(message, NEGOTIATE_FLAGS);
        // Each field is two 16-bit lengths and an offset. The offset is 40, the message's own
        // size: 8 + 4 + 4 + 16 + 8.
        for (int field = 0; field < 2; ++field) {
            append32(message, 0); // no text
            append32(message, uint32_t(NEGOTIATE_SIZE)); // where it would be
        }
        message.append(bytes_of(version));
        // On a small buffer the stage stays at CREDENTIALS, so the call can be repeated.
        if (!output || output_length < int32_t(message.size()))
            return SSPI_BUFFER_TOO_SMALL;
        std::memcpy(output, message.data(), message.size());
        output_length = int32_t(message.size());
        m_negotiate = message;
        m_stage = Stage::NEGOTIATED;
        return SSPI_CONTINUE_NEEDED;
    }
    if (m_stage != Stage::NEGOTIATED)
        return SSPI_OUT_OF_SEQUENCE;
    const int32_t status = authenticate_make(input, input_length, output, output_length);
    // Set on failure as well: one challenge is answered per credentials_acquire.
    m_stage = Stage::DONE;
    return status;
}

int32_t NtlmEngine::authenticate_make(
    const uint8_t* challenge_bytes, int32_t challenge_length, uint8_t* output, int32_t& output_length)
{
    Challenge challenge;
    const int32_t status = challenge_read(challenge_bytes, challenge_length, challenge);
    if (status != SSPI_OK)
        return status;
    const NtlmEntropy entropy = entropy_source ? entropy_source() : ntlm_entropy_system();
    // Keeps what both sides want; the last two are set whatever the server said.
    const uint32_t flags
        = (NEGOTIATE_FLAGS & challenge.flags) | ntlm_flag::REQUEST_TARGET | ntlm_flag::TARGET_INFO;
    // A server that sends its time expects the client to use it and to seal the three messages with an
    // integrity code; the LMv2 response is then left empty.
    const bool mic = challenge.has_timestamp;
    const uint64_t time = mic ? challenge.timestamp : entropy.time;
    const std::string target_info = mic ? target_info_with_mic(challenge) : challenge.target_info;

    std::array<uint8_t, 16> key = ntlm_v2_hash(m_password_hash, m_user, m_domain);
    std::string key_bytes = bytes_of(key);
    explicit_bzero(key.data(), key.size());
    const std::string client_challenge = bytes_of(entropy.client_challenge);
    // temp is the part of the NTLMv2 response behind the proof: 2 fixed bytes, 6 zeros, the time,
    // the client challenge, 4 zeros, the target information, 4 zeros. With 40 bytes of information
    // it has 28 + 40 + 4 = 72 bytes, and nt_response, with the 16-byte proof in front, 88.
    std::string temp("\x01\x01", 2);
    temp.append(6, '\0');
    for (int i = 0; i < 8; ++i)
        temp.push_back(char((time >> (8 * i)) & 0xFF));
    temp.append(client_challenge);
    temp.append(4, '\0');
    temp.append(target_info);
    temp.append(4, '\0');
    const std::array<uint8_t, 16> proof = hmac_md5(key_bytes, challenge.server_challenge + temp);
    const std::string nt_response = bytes_of(proof) + temp;
    // With an integrity code the response keeps its 24 bytes, all zero, instead of having length
    // 0.
    std::string lm_response(24, '\0');
    if (!mic)
        lm_response
            = bytes_of(hmac_md5(key_bytes, challenge.server_challenge + client_challenge)) + client_challenge;
    std::string session_base_key = bytes_of(hmac_md5(key_bytes, bytes_of(proof)));
    wipe(key_bytes);
    std::string exported_key = session_base_key;
    std::string encrypted_key;
    // With key exchange a random key becomes the exported one and travels encrypted under the
    // session base key; otherwise the base key is used itself and the last field is empty.
    if (flags & ntlm_flag::KEY_EXCHANGE) {
        exported_key = bytes_of(entropy.session_key);
        encrypted_key = ntlm_rc4(session_base_key, exported_key);
    }

    const std::u16string workstation_text(workstation.data_wide(), size_t(workstation.length_wide()));
    const std::string payloads[] = { unicode_bytes(m_domain), unicode_bytes(m_user),
        unicode_bytes(workstation_text), lm_response, nt_response, encrypted_key };
    // The order of the fields in the header: responses, names, the session key.
    constexpr int FIELD_ORDER[] = { 3, 4, 0, 1, 2, 5 };
    const size_t header = size_t(mic ? AUTHENTICATE_HEADER_WITH_MIC : AUTHENTICATE_HEADER);
    std::string message(header, '\0');
    std::memcpy(message.data(), SIGNATURE, sizeof SIGNATURE);
    put32(message, 8, AUTHENTICATE_MESSAGE);
    size_t offsets[6] = {};
    // The payload bytes lie in the order of payloads, while the header lists them by FIELD_ORDER.
    // With an 88-byte header and domain "CORP", 8 bytes go to 88 and the user follows at 96; slot
    // 2, at byte 28, then holds 8, 8 and 88.
    for (int i = 0; i < 6; ++i) {
        offsets[i] = message.size();
        message.append(payloads[i]);
    }
    if (message.size() > size_t(NTLM_TOKEN_SIZE_MOST)) {
        wipe(session_base_key);
        wipe(exported_key);
        return SSPI_BUFFER_TOO_SMALL;
    }
    for (int slot = 0; slot < 6; ++slot) {
        const int part = FIELD_ORDER[slot];
        const size_t at = 12 + size_t(slot) * 8;
        put16(message, at, uint32_t(payloads[part].size()));
        put16(message, at + 2, uint32_t(payloads[part].size()));
        put32(message, at + 4, uint32_t(offsets[part]));
    }
    put32(message, 60, flags);
    if (flags & ntlm_flag::VERSION)
        message.replace(64, 8, bytes_of(version));
    if (mic) {
        // Must come after the other header writes: the code covers the fields, flags and version,
        // and its own 16 bytes must still be zero while it is computed.
        const std::string sealed
            = m_negotiate + bytes_of(challenge_bytes, size_t(challenge_length)) + message;
        message.replace(size_t(MIC_OFFSET), 16, bytes_of(hmac_md5(exported_key, sealed)));
    }
    wipe(session_base_key);
    wipe(exported_key);
    if (!output || output_length < int32_t(message.size()))
        return SSPI_BUFFER_TOO_SMALL;
    std::memcpy(output, message.data(), message.size());
    output_length = int32_t(message.size());
    return SSPI_OK;
}

int32_t NtlmEngine::token_complete(uint8_t*, int32_t)
{
    // context_initialize never returns one of the complete statuses, so NTLM_Client::step does not
    // call this.
    return SSPI_OK;
}

void NtlmEngine::release()
{
    // The hash is enough to answer a challenge, so it is overwritten and not just dropped.
    explicit_bzero(m_password_hash.data(), m_password_hash.size());
    m_user.clear();
    m_domain.clear();
    m_negotiate.clear();
    m_stage = Stage::NONE;
}

void ntlm_engine_install()
{
    // Static because ntlm_package_set only borrows it. NTLM_Client runs its handshakes on engines
    // from instance_make, so this one keeps no login state.
    static NtlmEngine engine;
    ntlm_package_set(&engine);
}
