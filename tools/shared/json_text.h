// JSON text for the tools that print a JSON document for scripts (ebr-tool info, demo-check):
// the one escaping of strings and writing of numbers.
#pragma once

#include <string>

// s as a JSON string, quotes included: '"', '\' and control characters escaped, bytes that are
// not well-formed UTF-8 replaced by U+FFFD, so any bytes (a file's name, a part's name) give
// valid JSON.
std::string jsonString(const std::string& s);

// v as a JSON number (9 significant digits), or null for NaN and the infinities, which JSON
// cannot hold.
std::string jsonNumber(double v);
