// The command line of one ebr-tool sub-command: its operands, its flags and its options with
// a value, anywhere on the line, and the tool's ways of speaking: errors as one line on
// stderr, progress on a terminal only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class CommandArgs {
public:
    // Reads argv[first…]. `flags` take no value ("--json"), `valued` take the next argument
    // ("--scale"). "--help" or "-h" sets help. Anything else beginning with "--" is an error,
    // as is a valued option at the end of the line.
    CommandArgs(const std::string& command, int argc, char** argv, int first, const std::set<std::string>& flags,
                const std::set<std::string>& valued);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool help = false;
    std::vector<std::string> operands;
    std::set<std::string> flags;
    std::map<std::string, std::string> values;

    bool has(const std::string& flag) const { return flags.count(flag) > 0; }

    // What ends the command before its work: a bad line (its error, status 1), --help (the
    // usage on stdout, status 0), or a number of operands outside least to most (the usage on
    // stderr, status 1). True, with `status` set, when the command is to return it.
    bool ends(const char* usage, size_t least, size_t most, int& status) const;

private:
    std::string command_;
    std::string error_;
};

// "ebr-tool <command>: <message>" on stderr; returns 1, the tool's status for an error.
int fail(const std::string& command, const std::string& message);

// A float from text, all of it, finite; false otherwise.
bool parseFloat(const std::string& text, float& value);

// On a terminal, one status line rewritten in place ("" clears it); nothing otherwise, so a
// script's stderr holds only warnings and errors.
void progress(const std::string& text);
