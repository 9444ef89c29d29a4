// The BMP reader on arbitrary bytes: it must refuse or read without a crash, an overflow or a huge
// allocation, and what it reads must write and read back to the same block. The headers alone
// read as the whole reader reads them: a file the reader takes has headers that read, and their
// size is the block's. The same bytes held in memory show their rows exactly when the reader
// takes them, and the rows are the ones it read.

#include "common/platform/BmpFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    std::istringstream headers_in(bytes);
    BmpInfoHeader header;
    const bool headers = ReadBmpInfo(headers_in, header);
    BmpRows rows;
    const bool found = FindBmpRows(data, size, rows);
    std::istringstream in(bytes);
    BmpBlock block;
    const bool read = ReadBmp(in, block);
    if (found != read) std::abort();
    if (!read) return 0;
    if (rows._width != block._width || rows._height != block._height ||
        rows._bit_count != block._bit_count ||
        std::memcmp(rows._bits, block._data.get() + block._bits_offset,
                    block._size - block._bits_offset) != 0)
        std::abort();
    if (!headers || header._width != block._width || header._height != block._height)
        std::abort();
    std::ostringstream out;
    if (!WriteBmp(out, block)) std::abort();
    std::istringstream again(out.str());
    BmpBlock back;
    if (!ReadBmp(again, back) || back._size != block._size ||
        std::memcmp(back._data.get() + back._bits_offset, block._data.get() + block._bits_offset,
                    block._size - block._bits_offset) != 0)
        std::abort();
    return 0;
}
