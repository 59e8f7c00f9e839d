// The tools' one command-line parse over CLI11, their exit statuses and their stderr lines.
// CLI11 reports through exceptions; parseCommandLine() catches them all and turns each into
// a ParsedLine, so no tool sees one.
#include "command_line.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// --help prints the tool's own usage text, kept as the app's description, instead of CLI11's
// generated one.
class UsageText : public CLI::FormatterBase {
public:
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        return app->get_description();
    }
};

// "ebr-tool info": the names from the top app down to `command`.
std::string programName(const CLI::App* command) {
    std::string name = command->get_name();
    for (const CLI::App* up = command->get_parent(); up; up = up->get_parent()) name = up->get_name() + " " + name;
    return name;
}

}  // namespace

void setUpCommand(CLI::App& app, const std::string& usage) {
    app.description(usage);
    app.formatter(std::make_shared<UsageText>());
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

ParsedLine parseCommandLine(CLI::App& app, int argc, const char* const* argv) {
    // --version belongs to the program, not to a sub-command: "ebr-tool --version".
    if (!app.get_parent()) app.set_version_flag("--version", app.get_name() + " " + DEMO_VERSION);
    bool help = false;
    std::string version;
    std::string error;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        help = true;
    } catch (const CLI::CallForVersion& e) {
        version = e.what();
    } catch (const CLI::ArgumentMismatch& e) {
        // "--scale: 1 required FLOAT missing": an option at the end of the line without its value.
        const std::string what = e.what();
        error = what.find(" missing") != std::string::npos ? what.substr(0, what.find(':')) + " needs a value" : what;
    } catch (const CLI::ParseError& e) {
        error = e.what();
    }
    // The sub-command read, if any, is the one that speaks.
    const CLI::App* command = &app;
    while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
    ParsedLine parsed;
    parsed.program = programName(command);
    if (help || !version.empty()) {
        parsed.kind = ParsedLine::Help;
        parsed.text = help ? command->help() : version + "\n";
        return parsed;
    }
    // What CLI11 could not place comes first: an unknown option is named as one, whatever else
    // the line lacks.
    const std::vector<std::string> extra = app.remaining(true);
    if (!extra.empty()) {
        const std::string& first = extra.front();
        if (first.size() > 1 && first[0] == '-') error = "unknown option " + first;
        else if (command == &app && !std::as_const(app).get_subcommands(std::function<bool(const CLI::App*)>()).empty())
            error = "unknown command " + first;
        else error = "unexpected argument " + first;
    }
    if (!error.empty()) {
        parsed.kind = ParsedLine::Bad;
        parsed.text = error;
    }
    return parsed;
}

bool endsAtParse(const ParsedLine& parsed, int& status) {
    if (parsed.kind == ParsedLine::Help) {
        std::fputs(parsed.text.c_str(), stdout);
        status = kSuccess;
        return true;
    }
    if (parsed.kind == ParsedLine::Bad) {
        status = usageError(parsed.program, parsed.text);
        return true;
    }
    return false;
}

int usageError(const std::string& program, const std::string& message) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", program.c_str(), message.c_str(), program.c_str());
    return kUsage;
}

int fail(const std::string& program, const std::string& message) {
    progress("");
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    return kFailure;
}

CLI::Validator numberCheck(const std::string& what, std::function<bool(double)> fits) {
    return CLI::Validator(
        [what, fits](std::string& text) -> std::string {
            double value = 0.0;
            const bool number = CLI::detail::lexical_cast(text, value) && std::isfinite(value) &&
                                std::fabs(value) <= 3.4028234663852886e38;  // a finite float
            return number && fits(value) ? std::string() : text + " is not " + what;
        },
        what);
}

CLI::Validator wholeNumberFrom(long low, long high) {
    const std::string what = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [what, low, high](std::string& text) -> std::string {
            long value = 0;
            return CLI::detail::lexical_cast(text, value) && value >= low && value <= high ? std::string()
                                                                                          : text + " is not " + what;
        },
        what);
}

void progress(const std::string& text) {
    static const bool terminal = isatty(STDERR_FILENO) == 1;
    static bool shown = false;
    if (!terminal || (text.empty() && !shown)) return;
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    shown = !text.empty();
}

CLI::Validator pictureSize(int& width, int& height, int low, int high) {
    return CLI::Validator(
        [&width, &height, low, high](std::string& text) -> std::string {
            const size_t x = text.find('x');
            int w = 0, h = 0;
            const bool ok = x != std::string::npos && CLI::detail::lexical_cast(text.substr(0, x), w) &&
                            CLI::detail::lexical_cast(text.substr(x + 1), h) && w >= low && w <= high &&
                            h >= low && h <= high;
            if (!ok) return text + " is not WxH, each from " + std::to_string(low) + " to " + std::to_string(high);
            width = w;
            height = h;
            return "";
        },
        "WxH");
}

CLI::Validator demoPictureSize(int& width, int& height) { return pictureSize(width, height, 16, 8192); }
