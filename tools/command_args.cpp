// Sub-command argument reading and the tool's stderr conventions.
#include "command_args.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Sorts the arguments of one sub-command into operands, flags and values in a single pass, which
// stops at the first bad option and keeps its message. ends() then tells the command whether to
// return at once, and errors leave through fail(), which first clears the line that progress()
// keeps.
CommandArgs::CommandArgs(const std::string& command, int argc, char** argv, int first,
                         const std::set<std::string>& flagNames, const std::set<std::string>& valued)
    : command_(command) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (flagNames.count(arg)) {
            flags.insert(arg);
        } else if (valued.count(arg)) {
            if (i + 1 >= argc) {
                error_ = arg + " needs a value";
                return;
            }
            // Taken unexamined, so a value may begin with a dash, as in "--scale -2"; a repeated
            // option keeps its last value.
            values[arg] = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            error_ = "unknown option " + arg + " (see ebr-tool " + command + " --help)";
            return;
        } else {
            operands.push_back(arg);
        }
    }
}

bool CommandArgs::ends(const char* usage, size_t least, size_t most, int& status) const {
    // A bad option outranks --help, and --help outranks a wrong operand count.
    if (!ok()) {
        status = fail(command_, error_);
        return true;
    }
    if (help) {
        std::fputs(usage, stdout);
        status = 0;
        return true;
    }
    if (operands.size() < least || operands.size() > most) {
        std::fputs(usage, stderr);
        status = 1;
        return true;
    }
    return false;
}

int fail(const std::string& command, const std::string& message) {
    progress("");
    std::fprintf(stderr, "ebr-tool %s: %s\n", command.c_str(), message.c_str());
    return 1;
}

bool parseFloat(const std::string& text, float& value) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // Trailing text such as "1.5x" fails the end test; the bound keeps the cast within float's
    // range. On failure value stays untouched.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
    value = static_cast<float>(v);
    return true;
}

void progress(const std::string& text) {
    static const bool terminal = isatty(STDERR_FILENO) == 1;
    static bool shown = false;
    // Clearing writes nothing unless a status line is showing.
    if (!terminal || (text.empty() && !shown)) return;
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    shown = !text.empty();
}
