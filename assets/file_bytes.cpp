// readToEnd: the stream read in growing steps, for streams whose size cannot be told first.
#include "file_bytes.h"

bool readToEnd(FILE* file, std::vector<uint8_t>& bytes) {
    size_t got = bytes.size();
    for (;;) {
        bytes.resize(got + (1 << 16));
        const size_t n = std::fread(bytes.data() + got, 1, bytes.size() - got, file);
        got += n;
        if (n == 0) break;
    }
    bytes.resize(got);
    return std::ferror(file) == 0;
}
