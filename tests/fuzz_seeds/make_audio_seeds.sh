#!/usr/bin/env bash
# Makes the audio seeds of song_tag_fuzz and flac_decode_fuzz again: short tones as WAV, encoded with
# the flac and lame tools of tools/packages.txt, and an ID3v2 tag with a frame longer than the file.
# song_tag_fuzz's seeds start with a byte that chooses the extension (0 mp3, 1 flac, 4 wav).
set -euo pipefail
seeds=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
import math, struct
def wav(name, frames, channels, rate):
    data = b''.join(struct.pack('<h', int(3000 * math.sin(i / 5))) for i in range(frames * channels))
    header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack(
        '<IHHIIHH', 16, 1, channels, rate, rate * channels * 2, channels * 2, 16) + b'data' + struct.pack('<I', len(data))
    open(name, 'wb').write(header + data)
wav('a.wav', 600, 1, 8000)
wav('b.wav', 300, 2, 11025)
def syncsafe(n):
    return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])
frames = b'TIT2' + syncsafe(9) + b'\0\0' + b'\x01\xff\xfeA\0B\0' + b'TALB' + syncsafe(0x0fffffff) + b'\0\0\x03x'
open('odd.mp3', 'wb').write(b'ID3\x04\0\0' + syncsafe(len(frames)) + frames)
PY
flac -s --best --no-padding -T TITLE=Morning -T ARTIST=Band -T DATE=2001 -T TRACKNUMBER=3 -o a.flac a.wav
flac -s --no-padding --blocksize=192 -o b.flac b.wav
lame --silent -b 8 --tt Morning --ta Band --ty 2001 --tn 3 --id3v2-only a.wav a.mp3
lame --silent -b 8 --tt "Caf$(printf '\xe9')" --id3v1-only b.wav b.mp3
tags="$seeds/song_tag_fuzz" flac="$seeds/flac_decode_fuzz"
mkdir -p "$tags" "$flac"
{ printf '\x00'; cat a.mp3; } > "$tags/mp3_id3v2"
{ printf '\x00'; cat b.mp3; } > "$tags/mp3_id3v1_latin1"
{ printf '\x01'; cat a.flac; } > "$tags/flac_vorbis_comment"
{ printf '\x04'; cat a.wav; } > "$tags/wav_plain"
{ printf '\x00'; cat odd.mp3; } > "$tags/id3_oversized_frame"
cp a.flac "$flac/mono_tagged.flac"
cp b.flac "$flac/stereo_small_blocks.flac"
