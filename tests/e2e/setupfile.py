"""Reads and hand-builds setup files for the setup tests: the header at the
payload end, the checksum, and containers with records stubpack refuses to
write (hostile names, damaged streams)."""
import struct, zlib

MAGIC = 0x4A3B2C1D
HEADER_LEN = 74
HEADER_FMT = '<BBHIIII8s9IBBBBBBI'
assert struct.calcsize(HEADER_FMT) == HEADER_LEN
FIELDS = ('Tag', 'StringBlocks', 'Zero', 'DataOffset', 'FilesCount', 'Magic', 'Checksum', 'Reserved1') + \
    tuple('SpaceNeeded%d' % i for i in range(9)) + \
    ('Reserved2', 'Flags', 'WebSetup', 'WebConfirm', 'MakeAgent', 'IsAgent', 'HeaderLen')


def is_pe(data):
    return data[:2] == b'MZ' and data[0x100:0x102] == b'PE'


def payload_end(data):
    lo, = struct.unpack_from('<I', data, 0xFC)
    hi, = struct.unpack_from('<I', data, 0xF8)
    return hi << 32 | lo


def header_offset(data):
    """Offset of the header record as the reader finds it."""
    end = len(data)
    if is_pe(data) and payload_end(data) > 0:
        end = payload_end(data)
    length, = struct.unpack_from('<I', data, end - 4)
    return end - min(length, HEADER_LEN)


def read_header(data):
    off = header_offset(data)
    values = struct.unpack_from(HEADER_FMT, data, off)
    h = dict(zip(FIELDS, values))
    h['offset'] = off
    return h


def pack_header(h):
    return struct.pack(HEADER_FMT, *[h[k] for k in FIELDS])


def checksum(data, header_len=HEADER_LEN):
    """The payload checksum of a whole file's bytes."""
    size = len(data)
    if size > 52428800:
        return 1234
    start = 0
    if is_pe(data):
        pe_end, = struct.unpack_from('<I', data, 0xFC)
        if pe_end > 0:
            size = pe_end
            start = 512
    remaining = size - header_len - start
    total = 0
    pos = start
    while True:
        block = data[pos:pos + 4096]
        pos += len(block)
        words = struct.unpack_from('<%dI' % (len(block) // 4), block)
        for w in words:
            remaining -= 4
            if remaining > 4:
                total += w
        if remaining > 4:
            total += 1234
        if len(block) < 4096:
            break
    return total & 0xFFFFFFFF


def text_block(text):
    b = text.encode('latin-1') if isinstance(text, str) else text
    return struct.pack('<I', len(b)) + b


def record(header_text, content, compress=True):
    """A file record block: "|name|date|" NUL content, zlib or stored."""
    raw = header_text.encode('latin-1') + b'\0' + content
    if compress:
        z = zlib.compress(raw, 9)
        return struct.pack('<i', len(z)) + z
    return struct.pack('<i', -len(raw)) + raw


def text_blocks_end(data):
    """Position after the text blocks (where the records begin)."""
    h = read_header(data)
    pos = h['DataOffset']
    for _ in range(h['StringBlocks'] or 2):
        n, = struct.unpack_from('<I', data, pos)
        pos += 4 + n
    return pos


def build(image, blocks, files_count, total_size, flags=0, string_blocks=2, make_agent=0, fix_checksum=True):
    """A complete setup: image, the given raw blocks (text blocks first), header."""
    data = bytearray(image)
    data_offset = len(data)
    for b in blocks:
        data += b
    h = dict.fromkeys(FIELDS, 0)
    h.update(Tag=1, StringBlocks=string_blocks, DataOffset=data_offset, FilesCount=files_count, Magic=MAGIC,
             Reserved1=b'\0' * 8, Flags=flags, MakeAgent=make_agent, HeaderLen=HEADER_LEN)
    for i in range(9):
        h['SpaceNeeded%d' % i] = total_size
    hdr_off = len(data)
    data += pack_header(h)
    struct.pack_into('<II', data, 0xF8, len(data) >> 32, len(data) & 0xFFFFFFFF)
    if fix_checksum:
        struct.pack_into('<I', data, hdr_off + 16, checksum(bytes(data)))
    return bytes(data)


def set_checksum(data):
    """The same bytes with the header's checksum recomputed."""
    data = bytearray(data)
    off = header_offset(data)
    struct.pack_into('<I', data, off + 16, checksum(bytes(data)))
    return bytes(data)


def stub_image(setup_bytes):
    """The stub's own image inside a setup (everything before DataOffset), payload-end field cleared."""
    img = bytearray(setup_bytes[:read_header(setup_bytes)['DataOffset']])
    struct.pack_into('<II', img, 0xF8, 0, 0)
    return bytes(img)


def fnv1a(data):
    h = 1469598103934665603
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h
