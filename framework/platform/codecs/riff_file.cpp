/*
 * Reads and writes RIFF files chunk by chunk and plays the role of a reader for the samples of a
 * WAVE file. The position of the one open file is shared state: descending, ascending and creating
 * chunks all start from it and move it. For writing, chunk_create puts down a header with a
 * provisional size and chunk_ascend corrects it once the data is there. For reading, data_open
 * walks to the data chunk and read_some then hands out its bytes, which requires that nothing else
 * moves the file in between.
 */
#include "framework/platform/codecs/riff_file.h"

#include "framework/platform/file_object.h"
#include "framework/platform/path.h"

#include <cstring>

namespace {

constexpr uint32_t RIFF_ID = fourcc('R', 'I', 'F', 'F');
constexpr uint32_t LIST_ID = fourcc('L', 'I', 'S', 'T');
constexpr int32_t FORMAT_SIZE = int32_t(sizeof(WAVEFORMATEX));

// Shorter texts are filled up with blanks, as RIFF identifiers are: "fmt" gives the same value as
// "fmt ". A null text gives four blanks.
uint32_t fourcc_of(const char* text)
{
    char c[4] = { ' ', ' ', ' ', ' ' };
    for (int i = 0; i < 4 && text && text[i]; ++i)
        c[i] = text[i];
    return fourcc(c[0], c[1], c[2], c[3]);
}

// Put together byte by byte, so neither the byte order nor the alignment rules of the machine
// matter.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put_le32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// RIFF chunks start at even offsets, so data of odd length is followed by a pad byte that cksize
// does not count: offset 20 with size 5 ends at 26. The sum is made in 64 bits because a size near
// 4 GB would wrap in 32.
int64_t padded_end(const MMCKINFO& chunk)
{
    return int64_t(chunk.dwDataOffset) + chunk.cksize + (chunk.cksize & 1);
}

} // namespace

MMCKINFO mmckinfo_for_id(const char* four_characters)
{
    MMCKINFO chunk;
    chunk.ckid = fourcc_of(four_characters);
    return chunk;
}

MMCKINFO mmckinfo_for_type(const char* four_characters)
{
    MMCKINFO chunk;
    chunk.fccType = fourcc_of(four_characters);
    return chunk;
}

MMCKINFO fourcc_from_string(const char* text, uint32_t flags)
{
    // Zero-filled, so a short text stays terminated and mmckinfo_for_id adds the blanks.
    // Upper-casing covers a to z only: with MMIO_TOUPPER "wave" becomes "WAVE".
    char c[5] = {};
    for (int i = 0; i < 4 && text && text[i]; ++i)
        c[i] = (flags & MMIO_TOUPPER) && text[i] >= 'a' && text[i] <= 'z' ? char(text[i] - 32) : text[i];
    return mmckinfo_for_id(c);
}

void wave_format_pcm_set(
    WAVEFORMATEX& format, uint32_t samples_per_second, uint16_t bits_per_sample, uint16_t channels)
{
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = samples_per_second;
    format.wBitsPerSample = bits_per_sample;
    // One frame holds a sample for every channel: 16 bits and 2 channels give 4 bytes, and at
    // 44100 frames a second 176400 bytes a second. The rate uses this field, so it has to be set
    // first.
    format.nBlockAlign = uint16_t(bits_per_sample * channels / 8);
    format.nAvgBytesPerSec = samples_per_second * format.nBlockAlign;
    format.cbSize = 0;
}

String wave_error_text(int result)
{
    switch (result) {
    case MMSYSERR_NOERROR:
        return String("The operation completed successfully.");
    // The chunk methods and data_open return 1 while no file is open.
    case 1:
        return String("No file is open.");
    case MMIOERR_CANNOTOPEN:
        return String("The file cannot be opened.");
    case MMIOERR_CANNOTREAD:
        return String("The file cannot be read.");
    case MMIOERR_CANNOTWRITE:
        return String("The file cannot be written.");
    case MMIOERR_CANNOTSEEK:
        return String("The file position cannot be moved.");
    case MMIOERR_CHUNKNOTFOUND:
        return String("The file is not in RIFF format.");
    default:
        return String("Unknown multimedia error.");
    }
}

RIFF_File::RIFF_File() = default;

RIFF_File::~RIFF_File()
{
    close(0);
}

int RIFF_File::open(const String& path)
{
    String wide;
    if (!path_to_wide(path, wide))
        return 1;
    return open_wide(wide, MMIO_READ);
}

int RIFF_File::open_wide(const String& path, uint32_t flags)
{
    // The old file is closed before the new one is tried, so after a failure no file is open.
    close(0);
    // MMIO_CREATE alone carries no write flag; without this line the new file would be opened with
    // FILE_NO_WRITE.
    if (flags & MMIO_CREATE)
        flags |= MMIO_READWRITE;
    uint32_t open_flags = flags & MMIO_CREATE ? FILE_CREATE_ALWAYS : FILE_OPEN_EXISTING;
    if (!(flags & (MMIO_WRITE | MMIO_READWRITE)))
        open_flags |= FILE_NO_WRITE | FILE_SHARE_READ;
    else if (flags & MMIO_WRITE)
        open_flags |= FILE_NO_READ;
    auto file = std::make_unique<FileObject>();
    if (file->open_wide(path, open_flags) != 0)
        return 1;
    // The member is set only after the file has opened, so a non-null m_file means an open file.
    m_file = std::move(file);
    return 0;
}

// The reading state is reset even when no file is open. The file object is released whether or not
// its close succeeds; the result only reports it.
int RIFF_File::close(uint32_t)
{
    m_data_open = false;
    m_read_position = 0;
    m_data_size = 0;
    if (!m_file)
        return 1;
    const bool ok = m_file->close();
    m_file.reset();
    return ok ? 0 : 1;
}

bool RIFF_File::seek_to(int64_t position)
{
    // The file's seek takes a 32-bit offset, so positions above 0x7FFFFFFF are refused here rather
    // than cut off. Callers check m_file beforehand.
    return position >= 0 && position <= 0x7FFFFFFF && m_file->seek(int32_t(position));
}

// Searches forward from the current file position. On entry chunk holds the id or type to look
// for; it is overwritten only on a match, with the file left behind the header. With none of the
// find flags the next chunk matches, whatever it is. A failed search does not restore the
// position.
int RIFF_File::chunk_descend(MMCKINFO& chunk, const MMCKINFO* parent, uint32_t flags)
{
    if (!m_file)
        return 1;
    // The search stays inside the parent; without one it goes on until a header can no longer be
    // read.
    const int64_t end = parent ? padded_end(*parent) : INT64_MAX;
    const uint32_t wanted_id = chunk.ckid;
    const uint32_t wanted_type = chunk.fccType;
    for (;;) {
        const int64_t start = m_file->tell64();
        if (start < 0 || start + 8 > end)
            return MMIOERR_CHUNKNOTFOUND;
        uint8_t header[12];
        if (!m_file->read(header, 8))
            return MMIOERR_CHUNKNOTFOUND;
        MMCKINFO found;
        found.ckid = le32(header);
        found.cksize = le32(header + 4);
        found.dwDataOffset = uint32_t(start + 8);
        // RIFF and LIST chunks carry a four-byte type after the size. Reading it leaves the file
        // at the first inner chunk, while dwDataOffset still points to the type, because cksize
        // counts it.
        const bool container = found.ckid == RIFF_ID || found.ckid == LIST_ID;
        if (container) {
            if (!m_file->read(header + 8, 4))
                return MMIOERR_CHUNKNOTFOUND;
            found.fccType = le32(header + 8);
        }
        bool match = true;
        if (flags & MMIO_FINDCHUNK)
            match = found.ckid == wanted_id;
        else if (flags & MMIO_FINDRIFF)
            match = found.ckid == RIFF_ID && found.fccType == wanted_type;
        else if (flags & MMIO_FINDLIST)
            match = found.ckid == LIST_ID && found.fccType == wanted_type;
        if (match) {
            chunk = found;
            return MMSYSERR_NOERROR;
        }
        // Every step moves on by at least the 8 header bytes, so a hostile size cannot loop.
        if (!seek_to(padded_end(found)))
            return MMIOERR_CHUNKNOTFOUND;
    }
}

int RIFF_File::chunk_ascend(MMCKINFO& chunk)
{
    if (!m_file)
        return 1;
    // A chunk being written gets its size now, from the current position, so the file must stand
    // at the end of its data. Inner chunks have to be ascended before the outer one, whose size
    // includes them.
    if (chunk.dwFlags & MMIO_DIRTY) {
        const int64_t end = m_file->tell64();
        if (end < chunk.dwDataOffset)
            return MMIOERR_CANNOTSEEK;
        chunk.cksize = uint32_t(end - chunk.dwDataOffset);
        uint8_t size[4];
        put_le32(size, chunk.cksize);
        // The size field lies in the four bytes before the data. For a chunk created at 12 with 5
        // bytes written, dwDataOffset is 20 and end is 25: 5 is written at 16, a pad byte at 25,
        // and the next chunk starts at 26.
        if (!seek_to(int64_t(chunk.dwDataOffset) - 4) || !m_file->write(size, 4))
            return MMIOERR_CANNOTWRITE;
        // Back to the end first, as the pad byte and whatever follows are written at the current
        // position.
        if (!seek_to(end))
            return MMIOERR_CANNOTSEEK;
        if (chunk.cksize & 1) {
            const uint8_t pad = 0;
            if (!m_file->write(&pad, 1))
                return MMIOERR_CANNOTWRITE;
        }
        // Cleared only when all steps have succeeded. Another ascend then just moves to the end of
        // the chunk.
        chunk.dwFlags &= ~MMIO_DIRTY;
        return MMSYSERR_NOERROR;
    }
    return seek_to(padded_end(chunk)) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
}

int RIFF_File::chunk_create(MMCKINFO& chunk, uint32_t flags)
{
    if (!m_file)
        return 1;
    const int64_t start = m_file->tell64();
    if (start < 0)
        return MMIOERR_CANNOTSEEK;
    if (flags & MMIO_CREATERIFF)
        chunk.ckid = RIFF_ID;
    else if (flags & MMIO_CREATELIST)
        chunk.ckid = LIST_ID;
    uint8_t header[12];
    put_le32(header, chunk.ckid);
    // This size is provisional; MMIO_DIRTY below makes chunk_ascend replace it with the real one.
    put_le32(header + 4, chunk.cksize);
    int32_t length = 8;
    if (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) {
        put_le32(header + 8, chunk.fccType);
        length = 12;
    }
    if (!m_file->write(header, length))
        return MMIOERR_CANNOTWRITE;
    // Also for RIFF and LIST the data begins right after the size, so the type written above
    // counts as part of it.
    chunk.dwDataOffset = uint32_t(start + 8);
    chunk.dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

void RIFF_File::form_type_from_string(const char* text, uint32_t flags)
{
    // The converter returns its four characters as an id; here they serve as the type of the form.
    m_chunk.fccType = fourcc_from_string(text, flags).ckid;
}

// Returns -1 without a file, which keeps that case apart from 0 for an empty request.
int RIFF_File::read_raw(void* buffer, int32_t count)
{
    if (!m_file)
        return -1;
    if (count <= 0)
        return 0;
    return m_file->read_some(buffer, count);
}

int RIFF_File::write_raw(const void* bytes, int32_t count)
{
    if (!m_file)
        return -1;
    if (count <= 0)
        return 0;
    // All or nothing: a write that fails gives -1, not the number of bytes that got through.
    return m_file->write(bytes, count) ? count : -1;
}

bool RIFF_File::format_read(String& format)
{
    MMCKINFO chunk = mmckinfo_for_id("fmt ");
    if (chunk_descend(chunk, nullptr, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return false;
    // The record is read from inside the chunk only: a 16-byte chunk (the plain PCM format) gives an
    // extra size of 0 rather than the next chunk's bytes.
    uint8_t bytes[FORMAT_SIZE] = {};
    // The smaller of the chunk and the record; what a short chunk lacks stays zero in bytes.
    const int32_t wanted = chunk.cksize < uint32_t(FORMAT_SIZE) ? int32_t(chunk.cksize) : FORMAT_SIZE;
    bool complete = read_raw(bytes, wanted) == wanted;
    format.assign_bytes(bytes, FORMAT_SIZE);
    const uint32_t extra = uint32_t(bytes[16]) | uint32_t(bytes[17]) << 8;
    // The extra bytes are read only if they lie within the chunk and fit the 255-byte buffer.
    if (complete && extra >= 1 && extra <= 255 && chunk.cksize >= FORMAT_SIZE + extra) {
        uint8_t more[255];
        complete = read_raw(more, int32_t(extra)) == int32_t(extra);
        format.append_bytes(more, int32_t(extra));
    }
    // The ascend stands first so that it runs even after a short read: the search for the next
    // chunk needs the file at the end of this one.
    return chunk_ascend(chunk) == MMSYSERR_NOERROR && complete;
}

int RIFF_File::data_open(String* format_out)
{
    // Ends an earlier reading first and zeroes the format, so a failure below leaves no values of
    // a previous file in it.
    data_close();
    m_format = WAVEFORMATEX {};
    if (!m_file)
        return 1;
    MMCKINFO riff = mmckinfo_for_type("WAVE");
    if (const int result = chunk_descend(riff, nullptr, MMIO_FINDRIFF))
        return result;
    String format;
    // The result is judged by the length of format; without a format chunk m_format stays zero.
    // The format has to come before the data chunk, since the searches only go forward.
    format_read(format);
    if (format.length() >= FORMAT_SIZE)
        std::memcpy(&m_format, format.data(), FORMAT_SIZE);
    if (format_out)
        *format_out = format;
    MMCKINFO data = mmckinfo_for_id("data");
    // Bounded by the RIFF chunk, so a data chunk behind its end is not taken. On success the file
    // stands at the first sample byte.
    if (const int result = chunk_descend(data, &riff, MMIO_FINDCHUNK))
        return result;
    m_data_open = true;
    m_read_position = 0;
    m_data_size = data.cksize;
    const uint32_t bits = uint32_t(m_format.wBitsPerSample) * m_format.nChannels;
    m_frame_size = bits / 8;
    // The test keeps a frame size of 0 out of the division. With 16 bits and 2 channels a frame is
    // 4 bytes, so 176400 bytes are 44100 frames.
    m_frame_count = bits < 8 ? 0 : m_data_size / m_frame_size;
    return MMSYSERR_NOERROR;
}

int RIFF_File::data_open_format(WAVEFORMATEX* format)
{
    const int result = data_open(nullptr);
    // Filled on failure too, with whatever data_open had read by then. cbSize is cleared because
    // the structure alone cannot carry the extra bytes that it would announce.
    if (format) {
        *format = m_format;
        format->cbSize = 0;
    }
    return result;
}

int RIFF_File::data_close()
{
    // Does nothing unless data_open has succeeded, which lets data_open call it unconditionally at
    // its start.
    if (!m_data_open)
        return MMSYSERR_NOERROR;
    MMCKINFO fmt = mmckinfo_for_id("fmt ");
    chunk_ascend(fmt);
    MMCKINFO wave = mmckinfo_for_type("WAVE");
    m_data_open = false;
    return chunk_ascend(wave);
}

int32_t RIFF_File::read_some(void* buffer, int32_t count)
{
    if (!m_data_open || count <= 0)
        return 0;
    // Cannot wrap, because each request is cut to what is left and the read position therefore
    // stays within m_data_size. The cast back to int32_t is harmless as well: it happens only when
    // left is smaller than count.
    const uint32_t left = m_data_size - m_read_position;
    if (uint32_t(count) > left)
        count = int32_t(left);
    const int got = read_raw(buffer, count);
    // A read error and the end of the data both come out as 0.
    if (got <= 0)
        return 0;
    m_read_position += uint32_t(got);
    return got;
}

bool RIFF_File::read_exact(void* buffer, int32_t count)
{
    // An empty request succeeds even with no data open, a negative one fails. After a short read
    // the result is false, but the bytes obtained are in the buffer and the position has moved
    // past them.
    if (count <= 0)
        return count == 0;
    return read_some(buffer, count) == count;
}
