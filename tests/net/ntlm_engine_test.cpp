#include "framework/net/ntlm_engine.h"
#include "framework/platform/message_digest.h"
#include "tests/net/ntlm_vectors.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace ntlm_engine_test {

namespace {

    using namespace ntlm_vectors;

    std::string text_of(const Bytes& bytes)
    {
        return std::string(bytes.begin(), bytes.end());
    }

    Bytes bytes_of(const std::string& text)
    {
        return Bytes(text.begin(), text.end());
    }

    template <size_t N> Bytes bytes_of(const std::array<uint8_t, N>& bytes)
    {
        return Bytes(bytes.begin(), bytes.end());
    }

    uint32_t read32(const Bytes& bytes, size_t at)
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16
            | uint32_t(bytes[at + 3]) << 24;
    }

    // A field of an authenticate message (slot 0 LM, 1 NT, 2 domain, 3 user, 4 workstation, 5 key).
    Bytes field_of(const Bytes& message, int slot)
    {
        const size_t at = 12 + size_t(slot) * 8;
        const size_t length = message[at] | message[at + 1] << 8;
        const size_t offset = read32(message, at + 4);
        return Bytes(message.begin() + long(offset), message.begin() + long(offset + length));
    }

    // Runs the engine's two steps: the negotiate message, then the answer to the challenge.
    int32_t handshake(NtlmEngine& engine, const Bytes& challenge, Bytes& negotiate, Bytes& answer,
        const char* user = "Domain\\User")
    {
        std::string name = user;
        const size_t slash = name.find('\\');
        const String domain(slash == std::string::npos ? "" : name.substr(0, slash).c_str());
        const String account(slash == std::string::npos ? name.c_str() : name.substr(slash + 1).c_str());
        int32_t status = engine.credentials_acquire(account, domain, String("Password"));
        if (status != SSPI_OK)
            return status;
        negotiate.assign(NTLM_TOKEN_SIZE_MOST, 0);
        int32_t length = int32_t(negotiate.size());
        status = engine.context_initialize(nullptr, 0, negotiate.data(), length);
        if (status != SSPI_CONTINUE_NEEDED)
            return status;
        negotiate.resize(size_t(length));
        answer.assign(NTLM_TOKEN_SIZE_MOST, 0);
        length = int32_t(answer.size());
        status
            = engine.context_initialize(challenge.data(), int32_t(challenge.size()), answer.data(), length);
        answer.resize(status == SSPI_OK ? size_t(length) : 0);
        return status;
    }

    // The published challenge with a time stamp pair (id 7) in front of its end pair.
    Bytes challenge_with_timestamp(uint64_t time)
    {
        Bytes challenge(CHALLENGE.begin(), CHALLENGE.end() - 4);
        challenge.insert(challenge.end(), { 0x07, 0x00, 0x08, 0x00 });
        for (int i = 0; i < 8; ++i)
            challenge.push_back(uint8_t(time >> (8 * i)));
        challenge.insert(challenge.end(), { 0x00, 0x00, 0x00, 0x00 });
        const uint16_t info = uint16_t(challenge.size() - 0x44);
        challenge[40] = challenge[42] = uint8_t(info);
        challenge[41] = challenge[43] = uint8_t(info >> 8);
        return challenge;
    }

} // namespace

TEST(NtlmEngine, ThePasswordHashesAndTheSessionKeyAreThePublishedOnes)
{
    const std::array<uint8_t, 16> key = ntlm_v2_hash(ntlm_password_hash(u"Password"), u"User", u"Domain");
    EXPECT_EQ(bytes_of(key), NTOWF_V2);
    // Only the user name is upper-cased.
    EXPECT_EQ(bytes_of(ntlm_v2_hash(ntlm_password_hash(u"Password"), u"user", u"Domain")), NTOWF_V2);
    EXPECT_NE(bytes_of(ntlm_v2_hash(ntlm_password_hash(u"Password"), u"User", u"domain")), NTOWF_V2);
    // The published encrypted session key is the random one (55 x 16) under the session base key.
    EXPECT_EQ(bytes_of(ntlm_rc4(text_of(SESSION_BASE_KEY), std::string(16, '\x55'))),
        Bytes(AUTHENTICATE.end() - 16, AUTHENTICATE.end()));
}

TEST(NtlmEngine, AnswersThePublishedChallengeWithThePublishedAuthenticateMessage)
{
    NtlmEngine engine;
    published_client(engine);
    Bytes negotiate, answer;
    ASSERT_EQ(handshake(engine, CHALLENGE, negotiate, answer), SSPI_OK);
    // Byte for byte: the LMv2 response, the NTLMv2 response (its proof and the blob with the server's
    // names), the names, the flags and the session key sent under the session base key.
    EXPECT_EQ(answer, AUTHENTICATE);
    ASSERT_EQ(negotiate.size(), 40u);
    EXPECT_EQ(
        text_of(Bytes(negotiate.begin(), negotiate.begin() + 12)), std::string("NTLMSSP\0\1\0\0\0", 12));
    EXPECT_EQ(read32(negotiate, 12), 0xE2088235u);
    // A later step is out of order, and released credentials start over.
    int32_t length = NTLM_TOKEN_SIZE_MOST;
    Bytes more(static_cast<size_t>(length), 0);
    EXPECT_EQ(engine.context_initialize(CHALLENGE.data(), int32_t(CHALLENGE.size()), more.data(), length),
        SSPI_OUT_OF_SEQUENCE);
    engine.release();
    EXPECT_EQ(engine.context_initialize(nullptr, 0, more.data(), length), SSPI_OUT_OF_SEQUENCE);
}

TEST(NtlmEngine, AServerTimeStampIsUsedAndTheThreeMessagesAreSealedWithAnIntegrityCode)
{
    NtlmEngine engine;
    published_client(engine);
    const uint64_t time = 0x01D9A1B2C3D4E5F6ULL;
    const Bytes challenge = challenge_with_timestamp(time);
    Bytes negotiate, answer;
    ASSERT_EQ(handshake(engine, challenge, negotiate, answer), SSPI_OK);
    // The payload begins behind the integrity code; the LMv2 response is left empty.
    EXPECT_EQ(read32(answer, 32), 88u);
    EXPECT_EQ(field_of(answer, 0), Bytes(24, 0));
    // The blob carries the server's time and tells it that an integrity code is there.
    const Bytes nt = field_of(answer, 1);
    uint64_t sent_time = 0;
    for (int i = 0; i < 8; ++i)
        sent_time |= uint64_t(nt[size_t(24 + i)]) << (8 * i);
    EXPECT_EQ(sent_time, time);
    const Bytes flags_pair = { 0x06, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 };
    EXPECT_NE(std::search(nt.begin(), nt.end(), flags_pair.begin(), flags_pair.end()), nt.end());
    // The code: HMAC-MD5 under the exported session key (the random one, 55 x 16) of the three messages
    // with the code itself zeroed.
    Bytes zeroed = answer;
    std::fill(zeroed.begin() + 72, zeroed.begin() + 88, 0);
    MD5_Digest md5;
    String key;
    key.assign_bytes(std::string(16, '\x55').data(), 16);
    String sealed;
    const std::string all = text_of(negotiate) + text_of(challenge) + text_of(zeroed);
    sealed.assign_bytes(all.data(), int32_t(all.size()));
    const String mic = hmac_of(md5, key, sealed);
    EXPECT_EQ(Bytes(answer.begin() + 72, answer.begin() + 88), Bytes(mic.data(), mic.data() + mic.length()));
}

TEST(NtlmEngine, RefusesBrokenAndNtlmV1ChallengesAndMissingCredentials)
{
    const auto with = [](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes challenge = CHALLENGE;
        std::copy(bytes.begin(), bytes.end(), challenge.begin() + long(at));
        return challenge;
    };
    // The pairs without their end pair, the fields saying so.
    Bytes endless(CHALLENGE.begin(), CHALLENGE.end() - 4);
    endless[40] = endless[42] = 0x20;
    const struct {
        const char* name;
        Bytes challenge;
        int32_t status;
    } rows[] = {
        { "too short", Bytes(CHALLENGE.begin(), CHALLENGE.begin() + 40), SSPI_INVALID_TOKEN },
        { "not NTLM", with(0, { 'X' }), SSPI_INVALID_TOKEN },
        { "a negotiate message", with(8, { 0x01 }), SSPI_INVALID_TOKEN },
        { "target information past the end", with(40, { 0x30, 0x00 }), SSPI_INVALID_TOKEN },
        { "a pair past the end", with(0x46, { 0xff, 0x00 }), SSPI_INVALID_TOKEN },
        { "no end pair", endless, SSPI_INVALID_TOKEN },
        { "no target information (NTLMv1)", with(22, { 0x0a }), SSPI_UNSUPPORTED_FUNCTION },
        { "no Unicode", with(20, { 0x32 }), SSPI_UNSUPPORTED_FUNCTION },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NtlmEngine engine;
        Bytes negotiate, answer;
        EXPECT_EQ(handshake(engine, row.challenge, negotiate, answer), row.status);
        EXPECT_TRUE(answer.empty());
    }
    // There is no logged-on Windows user whose credentials an empty name could stand for.
    NtlmEngine engine;
    EXPECT_EQ(engine.credentials_acquire(String(), String(), String("Password")), SSPI_NO_CREDENTIALS);
}

namespace {

    // A client whose transport hands the published challenge over and keeps the last token; both
    // clients of a run wait for each other before the challenge arrives.
    class HeldClient final : public NTLM_Client {
    public:
        explicit HeldClient(std::latch& both)
            : m_both(both)
        {
        }
        int32_t token_send_first(const uint8_t*, int32_t) override { return SSPI_OK; }
        int32_t token_receive(uint8_t* buffer, int32_t size, int32_t& length) override
        {
            m_both.arrive_and_wait();
            if (size <= int32_t(CHALLENGE.size()))
                return SSPI_INSUFFICIENT_MEMORY;
            std::copy(CHALLENGE.begin(), CHALLENGE.end(), buffer);
            length = int32_t(CHALLENGE.size());
            return SSPI_OK;
        }
        int32_t token_send(const uint8_t* bytes, int32_t length) override
        {
            last.assign(bytes, bytes + length);
            return SSPI_OK;
        }
        Bytes last;

    private:
        std::latch& m_both;
    };

} // namespace

TEST(NtlmEngine, ClientsOnTwoThreadsEachAuthenticateWithTheirOwnCredentials)
{
    NtlmEngine engine;
    published_client(engine);
    ntlm_package_set(&engine);
    std::latch both(2);
    HeldClient first(both), second(both);
    int32_t first_status = 0, second_status = 0;
    std::thread one([&] { first_status = first.authenticate("Domain\\User", "Password"); });
    std::thread two([&] { second_status = second.authenticate("Other\\Someone", "Secret"); });
    one.join();
    two.join();
    ntlm_package_set(nullptr);
    EXPECT_EQ(first_status, SSPI_OK);
    EXPECT_EQ(second_status, SSPI_OK);
    EXPECT_EQ(first.last, AUTHENTICATE);
    const Bytes someone = { 'S', 0, 'o', 0, 'm', 0, 'e', 0, 'o', 0, 'n', 0, 'e', 0 };
    EXPECT_EQ(field_of(second.last, 3), someone);
}

} // namespace ntlm_engine_test
