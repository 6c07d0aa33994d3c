# Shell functions for the recovery measurements, sourced by them: where a
# clip's mdat box lies, and a clip cut as a power loss leaves it.

mdat_at() { # clip: the offset of its mdat box's header and its end
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
offset = 0
while data[offset + 4:offset + 8] != b'mdat':
    offset += struct.unpack('>I', data[offset:offset + 4])[0]
print(offset, offset + struct.unpack('>I', data[offset:offset + 4])[0])
PY
}

# The first `cut` bytes of the clip, its mdat's size field zero, as a
# writer that never finished leaves it.
cut_clip() { # clip cut out
  python3 - "$@" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
offset = 0
while data[offset + 4:offset + 8] != b'mdat':
    offset += struct.unpack('>I', data[offset:offset + 4])[0]
cut = bytearray(data[:int(sys.argv[2])])
cut[offset:offset + 4] = b'\0\0\0\0'
open(sys.argv[3], 'wb').write(cut)
PY
}
