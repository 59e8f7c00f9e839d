// OBJ to ".ebr" parts: a first pass over the text checks what tinyobjloader takes on trust
// (numbers, indices, sizes, text encoding) and counts what the format leaves out;
// tinyobjloader then parses, faces are split into triangles here, (position, texture
// coordinate) pairs become shared vertices, and the model is scaled and centred.
//
// Sections, in order: tinyobjloader's message lines (linesOf); the shared vertices
// (PairTable); the words of messages (excerpt, groupName, count); the census (ObjCensus, the
// number and index checks, LineReader, CensusTaker, takeCensus); the parse (FileStreamBuffer,
// parseObj); the parts (PartBuilder); the refusal without faces, the warnings and the
// centring (noFaces, warnLeftOut, centre); importObj, which runs those steps in turn.
#include "obj_import.h"

#include "mesh.h"
#include "polygon_triangulation.h"
#include "regular_file.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <streambuf>
#include <limits>

namespace {

constexpr uint32_t none = std::numeric_limits<uint32_t>::max();

// Lines of a tinyobjloader message, without empty ones or stray dots and spaces at their ends.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '.')) line.pop_back();
        // tinyobjloader ends one of its warnings with "\n." and so starts the next with '.'.
        while (!line.empty() && (line.front() == '.' || line.front() == ' ')) line.erase(0, 1);
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Finds the vertex made for a (position, texture coordinate) pair within one part: a chain
// per position, since a position rarely has more than a few texture coordinates (seams).
class PairTable {
public:
    explicit PairTable(size_t positions) : head_(positions, none) {}

    // The part's vertex for the pair, or `fresh` after recording it as the pair's vertex.
    uint32_t find(uint32_t position, int texCoord, uint32_t fresh) {
        for (uint32_t e = head_[position]; e != none; e = entries_[e].next)
            if (entries_[e].texCoord == texCoord) return entries_[e].vertex;
        entries_.push_back({texCoord, fresh, head_[position]});
        head_[position] = static_cast<uint32_t>(entries_.size() - 1);
        used_.push_back(position);
        return fresh;
    }
    // Empties the table for the next part, in time proportional to what this part used.
    void clear() {
        for (uint32_t position : used_) head_[position] = none;
        used_.clear();
        entries_.clear();
    }

private:
    struct Entry {
        int texCoord;
        uint32_t vertex;
        uint32_t next;
    };
    std::vector<uint32_t> head_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> used_;
};

// A word of the file as a message quotes it: whole when short, else its first few dozen bytes
// and its length, so that a line stays a line whatever the file holds (a number of ten
// million digits). Never cut inside a UTF-8 character.
std::string excerpt(const std::string& word) {
    constexpr size_t whole = 40, kept = 32;
    if (word.size() <= whole) return word;
    size_t end = kept;
    while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xc0) == 0x80) --end;
    return word.substr(0, end) + "... (" + std::to_string(word.size()) + " bytes)";
}

// "group "name"", or "the file's first group" for faces before any group or object line.
std::string groupName(const std::string& name) {
    return name.empty() ? "the file's first group" : "group \"" + excerpt(name) + "\"";
}

// "1 face" or "3 faces".
std::string count(uint64_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What a first pass over the text finds: the refusal, or the counts and face sizes.
struct ObjCensus {
    std::string error;  // one line without the file's name; empty when the file may be parsed
    uint64_t positions = 0, texCoords = 0, normals = 0, lines = 0, points = 0, materialLines = 0;
    uint64_t smallFaces = 0;  // fewer than three corners: tinyobjloader drops them
    // The corners of each face of three or more, in the file's order, as tinyobjloader keeps
    // them (its own count per face is one byte).
    std::vector<uint32_t> faceSizes;
    uint64_t triangles = 0;
    uint64_t faceLine = 0;  // the line of the face looked for, when one was
};

// A word of a line: [begin, end) of the file's text as the census holds it.
struct Word {
    const char* begin;
    const char* end;
    size_t size() const { return static_cast<size_t>(end - begin); }
    std::string text() const { return std::string(begin, end); }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number as tinyobjloader reads one: a sign, digits with a point, an exponent. strtod
// would also take "nan", "inf" and hexadecimal, which tinyobjloader reads as 0. True when it
// is one and its value is a finite 32-bit float; a value is only converted when its size
// comes near the float's largest (10^38), so a common number costs one look at each byte.
bool finiteObjNumber(Word word) {
    const char* i = word.begin;
    const char* const end = word.end;
    if (i < end && (*i == '+' || *i == '-')) ++i;
    // The power of ten of the first digit that is not zero, counted from the point.
    int64_t order = 0;
    bool nonZero = false;
    size_t digits = 0;
    for (; i < end && isDigit(*i); ++i, ++digits) {
        if (nonZero) ++order;
        else if (*i != '0') nonZero = true, order = 1;
    }
    if (i < end && *i == '.') ++i;
    for (; i < end && isDigit(*i); ++i, ++digits) {
        if (!nonZero) {
            --order;
            if (*i != '0') nonZero = true, ++order;
        }
    }
    if (digits == 0) return false;
    int64_t exponent = 0;
    if (i < end && (*i == 'e' || *i == 'E')) {
        ++i;
        bool negative = false;
        if (i < end && (*i == '+' || *i == '-')) negative = *i++ == '-';
        size_t exponentDigits = 0;
        for (; i < end && isDigit(*i); ++i, ++exponentDigits)
            exponent = std::min<int64_t>(exponent * 10 + (*i - '0'), int64_t(1) << 40);
        if (exponentDigits == 0) return false;
        if (negative) exponent = -exponent;
    }
    if (i != end) return false;
    // Below 10^38 every value rounds to a finite float; zero and tiny values do too.
    if (!nonZero || order + exponent <= 38) return true;
    return std::isfinite(static_cast<float>(std::strtod(word.text().c_str(), nullptr)));
}

// The words of [at, end) between spaces and tabs, into `words` (emptied first).
void wordsOf(const char* at, const char* end, std::vector<Word>& words) {
    words.clear();
    while (at < end) {
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        if (at == end) break;
        const char* wordEnd = at;
        while (wordEnd < end && *wordEnd != ' ' && *wordEnd != '\t') ++wordEnd;
        words.push_back({at, wordEnd});
        at = wordEnd;
    }
}

bool isKey(const char* at, const char* end, const char* key) {
    const size_t n = std::strlen(key);
    return static_cast<size_t>(end - at) == n && std::memcmp(at, key, n) == 0;
}

// A face index as strtoll reads one, with nothing after it: form and size checked, the
// value clamped beyond any 32-bit index.
enum class IndexForm { Number, NotNumber, TooLarge };
IndexForm faceIndex(Word field, int64_t& index) {
    const char* i = field.begin;
    while (i < field.end && (*i == '\f' || *i == '\v')) ++i;  // strtoll skips white space
    bool negative = false;
    if (i < field.end && (*i == '+' || *i == '-')) negative = *i++ == '-';
    if (i == field.end || !isDigit(field.end[-1])) return IndexForm::NotNumber;
    constexpr int64_t beyond = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    for (; i < field.end; ++i) {
        if (!isDigit(*i)) return IndexForm::NotNumber;
        value = std::min(value * 10 + (*i - '0'), beyond);
    }
    if (value == beyond) return IndexForm::TooLarge;
    index = negative ? -value : value;
    return IndexForm::Number;
}

// Why the first bytes are no OBJ text, or "".
std::string notText(const char* head, size_t size) {
    if (size >= 2 && ((head[0] == '\xff' && head[1] == '\xfe') || (head[0] == '\xfe' && head[1] == '\xff')))
        return "UTF-16 text; the OBJ reader reads ASCII or UTF-8: save the file as UTF-8";
    size_t zeros[2] = {0, 0};
    for (size_t i = 0; i < size; ++i)
        if (head[i] == '\0') ++zeros[i % 2];
    // Text of Latin letters in UTF-16 has a zero byte beside every letter.
    if (size >= 8 && (zeros[0] == 0 || zeros[1] == 0) && zeros[0] + zeros[1] >= size / 4)
        return "UTF-16 text; the OBJ reader reads ASCII or UTF-8: save the file as UTF-8";
    return "";
}

// The file's lines as std::getline splits them (at '\n'), read in large blocks: a line is
// [begin, end) within the block, valid until the next call. Memory grows only with the
// longest line.
class LineReader {
public:
    explicit LineReader(std::FILE* file) : file_(file), buffer_(1 << 20) {}

    bool next(const char*& begin, const char*& end) {
        for (;;) {
            const char* newline = static_cast<const char*>(std::memchr(buffer_.data() + start_, '\n', filled_ - start_));
            if (newline) {
                begin = buffer_.data() + start_;
                end = newline;
                start_ = static_cast<size_t>(newline - buffer_.data()) + 1;
                return true;
            }
            if (atEnd_) {
                if (start_ == filled_) return false;
                begin = buffer_.data() + start_;
                end = begin + (filled_ - start_);
                start_ = filled_;
                return true;
            }
            // Keep the line begun, make room and read on.
            std::memmove(buffer_.data(), buffer_.data() + start_, filled_ - start_);
            filled_ -= start_;
            start_ = 0;
            if (filled_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
            const size_t got = std::fread(buffer_.data() + filled_, 1, buffer_.size() - filled_, file_);
            filled_ += got;
            if (got == 0) atEnd_ = true;
        }
    }
    // The file's first bytes, up to `size` of them; only before next() is called.
    std::string head(size_t size) {
        while (!atEnd_ && filled_ < size) {
            const size_t got = std::fread(buffer_.data() + filled_, 1, buffer_.size() - filled_, file_);
            filled_ += got;
            if (got == 0) atEnd_ = true;
        }
        return std::string(buffer_.data(), std::min(size, filled_));
    }

private:
    std::FILE* file_;
    std::vector<char> buffer_;
    size_t start_ = 0, filled_ = 0;
    bool atEnd_ = false;
};

// An open file read as a stream, for tinyobjloader's stream form: the file the census read,
// not its name opened again.
class FileStreamBuffer : public std::streambuf {
public:
    explicit FileStreamBuffer(std::FILE* file) : file_(file), buffer_(1 << 16) {}

protected:
    int_type underflow() override {
        const size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        if (got == 0) return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    std::FILE* file_;
    std::vector<char> buffer_;
};

// The first pass's steps over one file, each line through them in turn: its bytes (text or
// not), its statements (split at '\r' as tinyobjloader splits them), and by key the numbers of
// a position or texture coordinate, or a face's corners and size; the totals last. A step
// that returns false ends the pass: the census then holds the refusal, or the face looked for.
class CensusTaker {
public:
    CensusTaker(ObjCensus& census, uint64_t face) : c_(census), face_(face) {}

    // One line of the file (without its '\n').
    bool takeLine(const char* text, const char* textEnd) {
        ++lineNumber_;
        if (!textBytesOk(text, textEnd)) return false;
        for (const char* start = text; start <= textEnd;) {
            const char* lineEnd = static_cast<const char*>(std::memchr(start, '\r', static_cast<size_t>(textEnd - start)));
            if (!lineEnd) lineEnd = textEnd;
            const char* at = start;
            start = lineEnd + 1;
            if (!takeStatement(at, lineEnd)) return false;
        }
        return true;
    }

    // After the last line: the indices against the whole file's counts, and the size of what
    // the parse would hold.
    void checkTotals() {
        if (static_cast<uint64_t>(highestPosition_) > c_.positions) {
            c_.error = "line " + std::to_string(highestPositionLine_) + ": a face names vertex " +
                       std::to_string(highestPosition_) + ", but the file has " + count(c_.positions, "vertex", "vertices");
        } else if (static_cast<uint64_t>(highestTexCoord_) > c_.texCoords) {
            c_.error = "line " + std::to_string(highestTexCoordLine_) + ": a face names texture coordinate " +
                       std::to_string(highestTexCoord_) + ", but the file has " +
                       count(c_.texCoords, "texture coordinate", "texture coordinates");
        } else if (4 + 12 * c_.triangles > maxEbrFileBytes) {
            // Refused before tinyobjloader holds the whole model in memory.
            c_.error = std::to_string(c_.triangles) + " triangles make an .ebr file of at least " +
                       std::to_string(4 + 12 * c_.triangles) + " bytes, more than the " +
                       std::to_string(maxEbrFileBytes) + " bytes the demo reads";
        }
    }

private:
    std::string where() const { return "line " + std::to_string(lineNumber_) + ": "; }

    // The line's first control byte other than white space is refused: no text file.
    bool textBytesOk(const char* text, const char* textEnd) {
        for (const char* at = text; at < textEnd; ++at) {
            const unsigned char b = static_cast<unsigned char>(*at);
            if (b < 0x20 && b != '\t' && b != '\r' && b != '\f' && b != '\v') {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02x", b);
                c_.error = where() + "byte " + hex + ": not a text file; an OBJ model is text";
                return false;
            }
        }
        return true;
    }

    // One statement: its key counted, or its numbers and indices handed to their checks.
    bool takeStatement(const char* at, const char* lineEnd) {
        while (at < lineEnd && (*at == ' ' || *at == '\t')) ++at;
        if (at == lineEnd) return true;
        const char* keyEnd = at;
        while (keyEnd < lineEnd && *keyEnd != ' ' && *keyEnd != '\t') ++keyEnd;
        if (keyEnd == lineEnd) return true;  // tinyobjloader wants a space after the key
        if (isKey(at, keyEnd, "v") || isKey(at, keyEnd, "vt")) return takeCoordinates(keyEnd - at == 1, keyEnd, lineEnd);
        if (isKey(at, keyEnd, "f")) return takeFace(keyEnd, lineEnd);
        if (isKey(at, keyEnd, "vn"))
            ++c_.normals;
        else if (isKey(at, keyEnd, "l"))
            ++c_.lines;
        else if (isKey(at, keyEnd, "p"))
            ++c_.points;
        else if (isKey(at, keyEnd, "usemtl") || isKey(at, keyEnd, "mtllib"))
            ++c_.materialLines;
        return true;
    }

    // A position's first three numbers or a texture coordinate's first two, each finite.
    bool takeCoordinates(bool position, const char* keyEnd, const char* lineEnd) {
        wordsOf(keyEnd, lineEnd, words_);
        const char* const axes[] = {position ? "x" : "u", position ? "y" : "v", "z"};
        const uint64_t number = position ? ++c_.positions : ++c_.texCoords;
        for (size_t k = 0; k < words_.size() && k < (position ? 3u : 2u); ++k) {
            if (!finiteObjNumber(words_[k])) {
                c_.error = where() + (position ? "position " : "texture coordinate ") + std::to_string(number) +
                           ": " + axes[k] + " = " + excerpt(words_[k].text()) + " is not a finite 32-bit number";
                return false;
            }
        }
        return true;
    }

    // A face: each corner's indices checked, then its size counted (or the pass stopped at
    // the face looked for).
    bool takeFace(const char* keyEnd, const char* lineEnd) {
        wordsOf(keyEnd, lineEnd, words_);
        for (const Word& corner : words_)
            if (!checkCorner(corner)) return false;
        const uint64_t n = words_.size();
        if (n < 3) {
            ++c_.smallFaces;
            return true;
        }
        if (n > maxPolygonCorners) {
            c_.error = where() + "a face of " + std::to_string(n) + " corners; faces of more than " +
                       std::to_string(maxPolygonCorners) +
                       " corners are refused: splitting them into triangles could take minutes";
            return false;
        }
        if (c_.faceSizes.size() == face_) {
            c_.faceLine = lineNumber_;
            return false;
        }
        c_.faceSizes.push_back(static_cast<uint32_t>(n));
        c_.triangles += n - 2;
        return true;
    }

    // v, v/vt, v//vn or v/vt/vn; normals are not used, zero is tinyobjloader's to refuse. A
    // positive index is checked at the end (a face may name a position written after it).
    bool checkCorner(const Word& corner) {
        const char* slash = static_cast<const char*>(std::memchr(corner.begin, '/', corner.size()));
        const char* second =
            slash ? static_cast<const char*>(std::memchr(slash + 1, '/', static_cast<size_t>(corner.end - slash - 1)))
                  : nullptr;
        const Word fields[2] = {{corner.begin, slash ? slash : corner.end},
                                {slash ? slash + 1 : corner.end, second ? second : corner.end}};
        for (int kind = 0; kind < 2; ++kind) {
            const Word& field = fields[kind];
            if (field.size() == 0 && kind == 1) continue;
            const char* what = kind == 0 ? "vertex " : "texture coordinate ";
            const uint64_t before = kind == 0 ? c_.positions : c_.texCoords;
            int64_t index = 0;
            const IndexForm form = faceIndex(field, index);
            if (form == IndexForm::NotNumber) {
                c_.error = where() + "a face corner \"" + excerpt(corner.text()) + "\" is not " +
                           (kind == 0 ? "a vertex number" : "vertex/texture coordinate numbers");
                return false;
            }
            if (form == IndexForm::TooLarge) {
                c_.error = where() + "a face names " + what + excerpt(field.text()) + ", beyond any index the reader takes";
                return false;
            }
            if (index < 0 && static_cast<uint64_t>(-index) > before) {
                c_.error = where() + "a face names " + what + field.text() + ", counting back from the " +
                           std::to_string(before) + " before it";
                return false;
            }
            int64_t& highest = kind == 0 ? highestPosition_ : highestTexCoord_;
            if (index > highest) {
                highest = index;
                (kind == 0 ? highestPositionLine_ : highestTexCoordLine_) = lineNumber_;
            }
        }
        return true;
    }

    ObjCensus& c_;
    const uint64_t face_;
    // The largest positive index of each kind and its line, for checkTotals.
    int64_t highestPosition_ = 0, highestTexCoord_ = 0;
    uint64_t highestPositionLine_ = 0, highestTexCoordLine_ = 0;
    uint64_t lineNumber_ = 0;
    std::vector<Word> words_;  // the statement's words, kept to keep their room
};

// The first pass: every line as tinyobjloader splits them (at '\n', '\r' or both), each
// number of a position or texture coordinate and each face index checked. With `face`, the
// pass stops at that face (a number into faceSizes) with its line in faceLine.
ObjCensus takeCensus(std::FILE* file, uint64_t face = std::numeric_limits<uint64_t>::max()) {
    ObjCensus c;
    LineReader reader(file);
    const std::string head = reader.head(4096);
    c.error = notText(head.data(), head.size());
    if (!c.error.empty()) return c;
    CensusTaker taker(c, face);
    const char *text, *textEnd;
    while (reader.next(text, textEnd))
        if (!taker.takeLine(text, textEnd)) return c;
    taker.checkTotals();
    return c;
}

// tinyobjloader's parse of the file the census has read, from its start. False with the
// refusal in result.error; its warnings of what is neither broken nor counted by the census
// go to result.warnings.
bool parseObj(std::FILE* file, const std::string& name, tinyobj::attrib_t& attrib,
              std::vector<tinyobj::shape_t>& shapes, ObjImport& result) {
    std::rewind(file);
    FileStreamBuffer buffer(file);
    std::istream in(&buffer);

    // The stream form reads no material library: materials have no place in the format.
    // Faces are split here, not by tinyobjloader, whose ear clipping fails on concave faces.
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    const bool parsed = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, nullptr, false, false);
    // Its warnings of faces naming what the file does not have are a broken file (the census
    // has caught them already); those about what is left out are counted below, once each.
    for (const std::string& line : linesOf(warn)) {
        const bool broken = line.rfind("Vertex indices", 0) == 0 || line.rfind("Vertex texcoord indices", 0) == 0;
        const bool counted = line.rfind("material [", 0) == 0 || line.rfind("Vertex normal indices", 0) == 0 ||
                             line.rfind("Degenerated face", 0) == 0;
        if (broken && err.empty()) err = line;
        else if (!broken && !counted) result.warnings.push_back(name + ": " + line);
    }
    if (parsed && err.empty()) return true;
    std::vector<std::string> lines = linesOf(err);
    std::string message = lines.empty() ? "not a Wavefront OBJ file" : lines.front();
    for (size_t i = 1; i < lines.size(); ++i) message += "; " + lines[i];
    result.error = name + ": " + message;
    return false;
}

// The parsed shapes' faces split into triangles over shared (position, texture coordinate)
// vertices, one part per shape, with what it repaired counted for the warnings.
class PartBuilder {
public:
    PartBuilder(const tinyobj::attrib_t& attrib, const ObjCensus& census, const ObjImportOptions& options)
        : attrib_(attrib), census_(census), options_(options), positionCount_(attrib.vertices.size() / 3),
          texCoordCount_(attrib.texcoords.size() / 2), pairs_(positionCount_) {}

    // The part of one shape with faces. False with `error` (after the file's name) when a face
    // does not fit; overBudget() then tells whether the triangulation's work ran out, at the
    // face numbered lastFace() into the census's faces.
    bool build(const tinyobj::shape_t& shape, EbrPart& part, std::string& error) {
        const tinyobj::mesh_t& mesh = shape.mesh;
        part.name = shape.name;
        part.indices.reserve(3 * mesh.indices.size());
        part.vertices.reserve(std::min(positionCount_, mesh.indices.size()));
        size_t first = 0;
        for (unsigned char byteCount : mesh.num_face_vertices) {
            // tinyobjloader keeps a face's corner count in one byte; the census has them whole.
            const size_t faceSize = nextFace_ < census_.faceSizes.size() ? census_.faceSizes[nextFace_++] : 0;
            if (faceSize % 256 != byteCount || first + faceSize > mesh.indices.size()) {
                error = "faces of " + groupName(shape.name) + " are not as the file's lines have them";
                return false;
            }
            if (!addFace(shape, &mesh.indices[first], faceSize, part, error)) return false;
            first += faceSize;
        }
        pairs_.clear();
        if (part.vertices.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
            part.indices.size() / 3 > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            error = groupName(shape.name) + " is too large for an .ebr part";
            return false;
        }
        return true;
    }

    bool overBudget() const { return overBudget_; }
    size_t lastFace() const { return nextFace_ - 1; }
    size_t withoutTexCoord = 0, crossing = 0, flat = 0;

private:
    // One face's corners as vertices of the part, and its triangles.
    bool addFace(const tinyobj::shape_t& shape, const tinyobj::index_t* indices, size_t faceSize, EbrPart& part,
                 std::string& error) {
        corners_.clear();
        points_.clear();
        for (size_t c = 0; c < faceSize; ++c) {
            const tinyobj::index_t& index = indices[c];
            if (index.vertex_index < 0 || static_cast<size_t>(index.vertex_index) >= positionCount_) {
                error = "a face of " + groupName(shape.name) + " names vertex " +
                        std::to_string(static_cast<long>(index.vertex_index) + 1) + " of " +
                        std::to_string(positionCount_);
                return false;
            }
            int texCoord = index.texcoord_index;
            if (texCoord >= 0 && static_cast<size_t>(texCoord) >= texCoordCount_) {
                error = "a face of " + groupName(shape.name) + " names texture coordinate " +
                        std::to_string(texCoord + 1) + " of " + std::to_string(texCoordCount_);
                return false;
            }
            if (texCoord < 0) texCoord = -1;
            const uint32_t position = static_cast<uint32_t>(index.vertex_index);
            const float* p = &attrib_.vertices[3 * static_cast<size_t>(position)];
            points_.push_back({p[0], p[1], p[2]});
            const uint32_t fresh = static_cast<uint32_t>(part.vertices.size());
            const uint32_t vertex = pairs_.find(position, texCoord, fresh);
            if (vertex == fresh) {
                EbrVertex v{p[0] * options_.scale, p[1] * options_.scale, p[2] * options_.scale, 0.0f, 0.0f};
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
                    error = "the scale makes vertex " + std::to_string(position + 1) +
                            " larger than a 32-bit number holds";
                    return false;
                }
                if (texCoord >= 0) {
                    v.u = attrib_.texcoords[2 * static_cast<size_t>(texCoord)];
                    v.v = 1.0f - attrib_.texcoords[2 * static_cast<size_t>(texCoord) + 1];
                } else {
                    ++withoutTexCoord;
                }
                part.vertices.push_back(v);
            }
            corners_.push_back(vertex);
        }
        const PolygonTriangulation split = triangulatePolygon(points_, &sweepBudget_);
        if (split.overBudget) {
            overBudget_ = true;
            return false;
        }
        crossing += split.selfIntersecting;
        flat += split.degenerate;
        for (uint32_t corner : split.triangles) part.indices.push_back(corners_[corner]);
        return true;
    }

    const tinyobj::attrib_t& attrib_;
    const ObjCensus& census_;
    const ObjImportOptions& options_;
    const size_t positionCount_, texCoordCount_;
    PairTable pairs_;
    uint64_t sweepBudget_ = maxTriangulationWork;
    size_t nextFace_ = 0;
    bool overBudget_ = false;
    std::vector<uint32_t> corners_;
    std::vector<std::array<double, 3>> points_;
};

// The refusal of a file without faces, saying what it has instead.
std::string noFaces(const ObjCensus& census) {
    std::vector<std::string> has;
    if (census.positions > 0) has.push_back(count(census.positions, "vertex", "vertices"));
    if (census.lines > 0) has.push_back(count(census.lines, "line (l)", "lines (l)"));
    if (census.points > 0) has.push_back(count(census.points, "point element (p)", "point elements (p)"));
    if (census.smallFaces > 0) has.push_back(count(census.smallFaces, "face", "faces") + " of fewer than three corners");
    std::string what;
    for (size_t i = 0; i < has.size(); ++i) what += (i == 0 ? "" : i + 1 == has.size() ? " and " : ", ") + has[i];
    return "no faces" + (has.empty() ? std::string(" (nothing an OBJ model holds)") : ": it has " + what);
}

// What the format leaves out, one line per kind, each after the file's name.
void warnLeftOut(const ObjCensus& census, const std::vector<std::string>& faceless, const PartBuilder& built,
                 const std::string& name, std::vector<std::string>& warnings) {
    auto leftOut = [&](const std::string& line) { warnings.push_back(name + ": " + line); };
    if (census.materialLines > 0)
        leftOut(count(census.materialLines, "material line", "material lines") +
                " (usemtl, mtllib) left out: materials and textures named in the OBJ are not read: the demo's "
                "textures come from its own file names");
    if (census.normals > 0)
        leftOut(count(census.normals, "normal", "normals") + " (vn) left out: normals are computed by the demo");
    if (census.lines > 0)
        leftOut(count(census.lines, "line", "lines") + " (l) left out: the demo draws faces only");
    if (census.points > 0)
        leftOut(count(census.points, "point element", "point elements") + " (p) left out: the demo draws faces only");
    if (census.smallFaces > 0)
        leftOut(count(census.smallFaces, "face", "faces") + " of fewer than three corners left out");
    if (!faceless.empty()) {
        std::string names;
        for (size_t i = 0; i < faceless.size() && i < 3; ++i) names += (i ? ", " : "") + groupName(faceless[i]);
        if (faceless.size() > 3) names += ", ...";
        leftOut(count(faceless.size(), "group", "groups") + " without faces left out: " + names);
    }
    if (built.crossing + built.flat > 0) {
        std::string faults;
        if (built.crossing > 0) faults = count(built.crossing, "face crosses itself", "faces cross themselves");
        if (built.crossing > 0 && built.flat > 0) faults += " and ";
        if (built.flat > 0) faults += count(built.flat, "face has no area", "faces have no area");
        leftOut(faults + "; triangulated as well as they can be");
    }
    if (built.withoutTexCoord > 0)
        leftOut(std::to_string(built.withoutTexCoord) + " vertices have no texture coordinate; they get (0, 0)");
}

// Moves the parts' bounding box's centre to the origin.
void centre(std::vector<EbrPart>& parts) {
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const EbrPart& part : parts) {
        for (const EbrVertex& v : part.vertices) {
            const float p[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
        }
    }
    const float middle[3] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    for (EbrPart& part : parts) {
        for (EbrVertex& v : part.vertices) {
            v.x -= middle[0];
            v.y -= middle[1];
            v.z -= middle[2];
        }
    }
}

}  // namespace

ObjImport importObj(const char* path, const ObjImportOptions& options) {
    // A device or pipe may never end, and the parser reads whole lines.
    std::string refusal;
    std::FILE* file = openRegularFile(path, &refusal);
    if (!file) {
        ObjImport result;
        result.error = std::string(path) + ": " + refusal;
        return result;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    return importObj(file, path, options);
}

ObjImport importObj(std::FILE* file, const std::string& name, const ObjImportOptions& options) {
    ObjImport result;
    const ObjCensus census = takeCensus(file);
    if (!census.error.empty()) {
        result.error = name + ": " + census.error;
        return result;
    }
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    if (!parseObj(file, name, attrib, shapes, result)) return result;

    PartBuilder builder(attrib, census, options);
    std::vector<std::string> faceless;
    for (const tinyobj::shape_t& shape : shapes) {
        EbrPart part;
        std::string error;
        if (shape.mesh.num_face_vertices.empty()) {
            faceless.push_back(shape.name);
        } else if (!builder.build(shape, part, error)) {
            if (builder.overBudget()) {
                // Found again by a second pass, which the refusal alone pays for.
                std::rewind(file);
                const size_t faceSize = census.faceSizes[builder.lastFace()];
                error = "line " + std::to_string(takeCensus(file, builder.lastFace()).faceLine) + ": a face of " +
                        std::to_string(faceSize) +
                        " corners: splitting it and the faces before it into triangles would take too long; "
                        "faces that cross themselves many times, or a great many faces of many corners, "
                        "are refused";
            }
            result.error = name + ": " + error;
            return result;
        } else if (part.indices.empty()) {
            faceless.push_back(shape.name);
        } else {
            result.parts.push_back(std::move(part));
        }
    }
    if (result.parts.empty()) {
        result.error = name + ": " + noFaces(census);
        return result;
    }
    const uint64_t bytes = ebrFileBytes(result.parts);
    if (bytes > maxEbrFileBytes) {
        result.error = name + ": the .ebr file would be " + std::to_string(bytes) + " bytes, more than the " +
                       std::to_string(maxEbrFileBytes) + " bytes the demo reads";
        result.parts.clear();
        return result;
    }
    warnLeftOut(census, faceless, builder, name, result.warnings);
    if (options.center) centre(result.parts);
    result.ok = true;
    return result;
}
