// JSON strings and numbers, written by hand: the documents are small and flat.
#include "json_text.h"

#include <cmath>
#include <cstdio>

// Each turn of the loop takes one ASCII byte, one whole multi-byte sequence or one bad byte, and
// moves i past just that.
std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7f) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence of 2 to 4 bytes passes as it is.
        size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c <= 0xdf ? 2 : 0;
        // The length is tested first, so a sequence cut off by the end of s counts as bad and the
        // loop below never reads past it.
        bool good = n > 0 && i + n <= s.size();
        for (size_t k = 1; good && k < n; ++k) good = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
        if (good && n == 3) {
            const unsigned char d = static_cast<unsigned char>(s[i + 1]);
            good = !(c == 0xe0 && d < 0xa0) && !(c == 0xed && d >= 0xa0);  // overlong, surrogate
        }
        if (good && n == 4) {
            const unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // F0 80 would start an overlong form of a code point below U+10000, and F4 90 one
            // above U+10FFFF, the last there is.
            good = !(c == 0xf0 && d < 0x90) && !(c == 0xf4 && d >= 0x90);
        }
        if (good) {
            out.append(s, i, n);
            i += n;
        } else {
            out += "\\ufffd";
            ++i;
        }
    }
    return out + "\"";
}

std::string jsonNumber(double v) {
    if (!std::isfinite(v)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

