// The command line of every maker's tool (demo-frames, demo-capture, ebr-tool, demo-player,
// demo-check): options
// declared on a CLI11 app and read by one parse (ending with the statuses of exit_status.h),
// and their ways of speaking on stderr (an error is one line, progress shows on a terminal only).
#pragma once

#include "exit_status.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

// What a parse found. `program` names the command that was read ("ebr-tool info" for a
// sub-command). Help: `text` is its usage, the description it was given, or for --version
// (which every program answers, sub-commands aside) its one line "PROGRAM VERSION". Bad: `text` is one
// line saying what is wrong ("unknown option --bogus", "--fps: 0 is not a whole number from 1
// to 240").
struct ParsedLine {
    enum Kind { Run, Help, Bad } kind = Run;
    std::string program;
    std::string text;
};

// The settings every command and sub-command shares, made before its options are declared:
// --help (or -h) answers with `usage`, its own text, and an option given twice takes the last
// value, as the tools always did.
void setUpCommand(CLI::App& app, const std::string& usage);

// Reads argv[1…] by `app`. This is the one place that meets CLI11's exceptions: none leaves it.
ParsedLine parseCommandLine(CLI::App& app, int argc, const char* const* argv);

// For a tool's main after a parse: true when the tool is to end at once with `status`: the
// usage on stdout for --help, the version line for --version (kSuccess), or the error as "PROGRAM: message (see PROGRAM
// --help)" on stderr (kUsage).
bool endsAtParse(const ParsedLine& parsed, int& status);

// "PROGRAM: message (see PROGRAM --help)" on stderr; returns kUsage.
int usageError(const std::string& program, const std::string& message);

// "PROGRAM: message" on stderr, after clearing a progress line; returns kFailure.
int fail(const std::string& program, const std::string& message);

// A check for an option's number: all of its text a number, finite as a 32-bit float, for
// which `fits` holds. Otherwise the parse is Bad with "OPTION: TEXT is not WHAT".
CLI::Validator numberCheck(const std::string& what, std::function<bool(double)> fits);
// A whole number from low to high, both included.
CLI::Validator wholeNumberFrom(long low, long high);
// A picture size "WxH", each side a whole number from low to high, stored in width and height
// as the parse reads it. Otherwise the parse is Bad with "OPTION: TEXT is not WxH, each from
// LOW to HIGH".
CLI::Validator pictureSize(int& width, int& height, int low, int high);
// The size of a picture of the demo that a tool draws (demo-capture's and demo-frames'
// --size): pictureSize with each side from 16 to 8192.
CLI::Validator demoPictureSize(int& width, int& height);

// On a terminal, one status line rewritten in place ("" clears it); nothing otherwise, so a
// script's stderr holds only warnings and errors.
void progress(const std::string& text);
