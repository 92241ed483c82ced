/*
 * Turns the program's arguments into one CommandLine of options, or into an error message and no
 * options at all. One pass over the arguments splits off inline values, picks the branch for each
 * name and checks that option's value on its own. Rules that tie options to each other are checked
 * after the pass, when everything given is known. The parser prints nothing and starts nothing: it
 * hands back a result, and the help text is a separate string for the caller to show.
 */
#include "app/CommandLine.h"

#include "engine/core/Files.h"
#include "engine/net/Url.h"

#include <charconv>
#include <limits>

namespace quillory {

namespace {

// Reads the whole text as one decimal number or gives nothing. std::from_chars skips no blanks and
// takes no plus sign, so " 5" and "+5" fail while "-5" passes for a signed T. For "12x" it stops
// at the x, leaving end short of last, and a number too large for T comes back as an error in ec
// instead of wrapping.
template <typename T> std::optional<T> ParseWhole(const std::string& text) {
    T value{};
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || text.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// args must hold the options alone, since a program name in front would be refused as an unknown
// option. The first bad argument ends the parse with its message. An option given twice keeps its
// last value, so "--seed 1 --seed 2" runs with 2, but a bad earlier value still fails.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine options;
    for (size_t i = 0; i < args.size(); ++i) {
        // Bound to the element, not to i, so it still names the option after takeValue has moved i
        // on.
        const std::string& arg = args[i];
        // Accept both "--name value" and "--name=value".
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // The split is at the first '=', so a value may hold more of them: "--data-dir=a=b" gives
        // "a=b". "--data-dir=" gives an empty value, which is not the same as none: the next
        // argument is then left alone and the branch refuses the empty text.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        // Moving i past the value keeps the loop from reading it as an option. The next argument
        // is taken even if it starts with a dash, which is what lets "--seed -5" work. Call it
        // once per option, as a second call would swallow another argument.
        auto takeValue = [&]() -> std::optional<std::string> {
            if (inlineValue) {
                return inlineValue;
            }
            if (i + 1 < args.size()) {
                return args[++i];
            }
            return std::nullopt;
        };
        auto fail = [&](const std::string& why) { return CommandLineResult{std::nullopt, why}; };
        // A switch with a value attached, such as "--headless=1", matches none of the switch
        // branches and ends as an unknown option.
        auto noValue = [&]() { return !inlineValue.has_value(); };

        if (name == "--headless" && noValue()) {
            options.headless = true;
        } else if (name == "--benchmark" && noValue()) {
            options.benchmark = true;
        } else if (name == "--menus" && noValue()) {
            options.menus = true;
        } else if (name == "--version" && noValue()) {
            // Only noted here: parsing goes on, so a bad argument later in the line still fails
            // the whole parse.
            options.showVersion = true;
        } else if ((name == "--help" || name == "-h") && noValue()) {
            options.showHelp = true;
        } else if (name == "--team") {
            auto value = takeValue();
            // A missing value and a malformed one both become an empty count, so one test and one
            // message cover them together with the wrong numbers.
            auto count = value ? ParseWhole<int>(*value) : std::nullopt;
            if (!count || (*count != 2 && *count != 4)) {
                return fail("--team needs 2 or 4 players");
            }
            options.team = *count;
        } else if (name == "--matches") {
            auto value = takeValue();
            auto count = value ? ParseWhole<int>(*value) : std::nullopt;
            if (!count || *count < 1 || *count > 1000) {
                return fail("--matches needs a whole number from 1 to 1000");
            }
            options.matches = *count;
        } else if (name == "--pads") {
            auto value = takeValue();
            if (!value || (*value != "none" && *value != "script" && *value != "sdl")) {
                return fail("--pads needs none, script or sdl");
            }
            options.pads = *value;
        } else if (name == "--match-seconds") {
            auto value = takeValue();
            auto seconds = value ? ParseWhole<int>(*value) : std::nullopt;
            if (!seconds || *seconds < 1 || *seconds > 3600) {
                return fail("--match-seconds needs a whole number of seconds from 1 to 3600");
            }
            options.matchSeconds = static_cast<float>(*seconds);
        } else if (name == "--data-dir") {
            auto value = takeValue();
            if (!value || value->empty()) {
                return fail("--data-dir needs a folder");
            }
            options.dataDir = *value;
        } else if (name == "--frames") {
            auto value = takeValue();
            // Zero is a real limit and differs from leaving the option out: the benchmark uses its
            // own default cap only when frames is unset.
            auto frames = value ? ParseWhole<int64_t>(*value) : std::nullopt;
            if (!frames || *frames < 0) {
                return fail("--frames needs a whole number of frames, 0 or more");
            }
            options.frames = *frames;
        } else if (name == "--seed") {
            auto value = takeValue();
            auto seed = value ? ParseWhole<int32_t>(*value) : std::nullopt;
            if (!seed) {
                return fail("--seed needs a whole number");
            }
            options.seed = *seed;
        } else if (name == "--scene") {
            auto value = takeValue();
            // A plain name can only mean a scene of the game, never a path to some other file.
            if (!value || !engine::IsPlainFileName(*value, 64)) {
                return fail("--scene needs a plain scene name (letters, digits, '-', '_' and '.')");
            }
            options.scene = *value;
        } else if (name == "--input-script") {
            auto value = takeValue();
            if (!value || value->empty()) {
                return fail("--input-script needs a file");
            }
            options.inputScript = *value;
        } else if (name == "--profile") {
            auto value = takeValue();
            static const char* const kinds[] = {"IOS", "AndroidMobile", "AndroidConsole",
                                                "AndroidNvidiaShield", "Editor"};
            // Stays false when the value is missing, so the one test below also guards the
            // dereference after it. The match is exact, case included.
            bool known = false;
            for (const char* kind : kinds) {
                known = known || (value && *value == kind);
            }
            if (!known) {
                return fail(
                    "--profile needs one of IOS, AndroidMobile, AndroidConsole, AndroidNvidiaShield, Editor");
            }
            options.profile = *value;
        } else if (name == "--screenshot") {
            auto value = takeValue();
            if (!value || value->empty()) {
                return fail("--screenshot needs a file name");
            }
            options.screenshot = *value;
        } else if (name == "--window") {
            auto value = takeValue();
            // "1280x720" has its x at 4, giving "1280" and "720"; in "1280x720x2" the height would
            // be "720x2", which ParseWhole refuses. A missing value or a missing x both leave
            // npos, and height must test for it too, because npos + 1 wraps to 0 and would read
            // the whole text as the height.
            const size_t x = value ? value->find('x') : std::string::npos;
            auto width = x != std::string::npos ? ParseWhole<int>(value->substr(0, x)) : std::nullopt;
            auto height = x != std::string::npos ? ParseWhole<int>(value->substr(x + 1)) : std::nullopt;
            if (!width || !height || *width < 64 || *height < 64 || *width > 8192 || *height > 8192) {
                return fail("--window needs WIDTHxHEIGHT in pixels, each from 64 to 8192");
            }
            options.windowWidth = *width;
            options.windowHeight = *height;
        } else if (name == "--service-origin") {
            auto value = takeValue();
            // Checked here so that a typo cannot send the player's session token in the clear.
            if (!value || !engine::IsPrivateChannel(*value)) {
                return fail("--service-origin needs an https address, or plain http to this machine");
            }
            options.serviceOrigin = *value;
        } else {
            return fail("unknown option: " + arg);
        }
    }
    // Checked after the loop because options may come in any order: "--menus --benchmark" is as
    // good as the reverse.
    if (options.menus && !options.benchmark) {
        return CommandLineResult{std::nullopt, "--menus is a kind of --benchmark and needs it"};
    }
    // Matches and pads are compared with their defaults, so writing out "--matches 1" or "--pads
    // none" counts as not giving them.
    const bool teamOption = options.matches != 1 || options.pads != "none" || options.matchSeconds;
    if ((options.team || teamOption) && (!options.benchmark || options.menus)) {
        return CommandLineResult{std::nullopt, "--team, --matches, --pads and --match-seconds are for "
                                               "--benchmark --team"};
    }
    // Reached only with --benchmark and without --menus, as the check above has returned
    // otherwise: "--benchmark --matches 3" stops here, a bare "--matches 3" stops there.
    if (teamOption && !options.team) {
        return CommandLineResult{std::nullopt, "--matches, --pads and --match-seconds need --team"};
    }
    if (options.pads == "sdl" && options.headless) {
        return CommandLineResult{std::nullopt,
                                 "--pads sdl needs a window; it cannot be used with --headless"};
    }
    if (options.screenshot && options.headless) {
        return CommandLineResult{std::nullopt,
                                 "--screenshot needs a window; it cannot be used with --headless"};
    }
    return CommandLineResult{options, {}};
}

// Plain text kept by hand: a new option, limit or default in the parser has to be written here as
// well. The environment variables it names are not read by the parser, which looks at args alone.
std::string UsageText(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "\n"
           "  --data-dir DIR   keep the player's data in DIR (also QUILLORY_DATA_DIR;\n"
           "                   default $XDG_DATA_HOME/quillory or ~/.local/share/quillory)\n"
           "  --headless       run without a window or audio device, 60 frames per game second\n"
           "  --frames N       quit (the normal way) after N frames\n"
           "  --seed N         seed the game's random generator\n"
           "  --scene NAME     start with scene NAME (a plain name) instead of the start-up scene;\n"
           "                   a map (Level_05, MP_02) starts the game and plays as a round\n"
           "  --profile KIND   run as the device profile KIND (also QUILLORY_PROFILE): IOS,\n"
           "                   AndroidMobile, AndroidConsole, AndroidNvidiaShield or Editor\n"
           "  --input-script FILE\n"
           "                   play the key, mouse, touch and pad events of FILE (JSON)\n"
           "  --screenshot FILE\n"
           "                   write the last drawn frame to FILE as a PNG when the run\n"
           "                   quits (needs a window)\n"
           "  --window WxH     open the window W x H pixels large (default 1280x720)\n"
           "  --service-origin URL  use the online services at URL, e.g. the local web service\n"
           "                   http://127.0.0.1:8080 (also QUILLORY_SERVICE_ORIGIN)\n"
           "  --benchmark      play a whole round of the map --scene names (default Level_24) with\n"
           "                   the auto-driver, from --seed, and print its figures as JSON;\n"
           "                   --frames caps it, --data-dir keeps its effects on the record;\n"
           "                   the other options mean the same as for the game\n"
           "  --menus          with --benchmark: walk every menu screen and back by pad from a\n"
           "                   started game instead, and print each switch's and screen's figures\n"
           "  --team N         with --benchmark: from the menu, N players (2 or 4) form teams in the\n"
           "                   lobby and play team matches on --scene (default a random MP_0n),\n"
           "                   one JSON line per match\n"
           "  --matches K      with --team: play K matches, each back to the lobby (default 1)\n"
           "  --pads KIND      with --team: none (the keyboard's shares, default), script (pads\n"
           "                   of the input script) or sdl (software pads, needs a window)\n"
           "  --match-seconds S  with --team: each match lasts S seconds\n"
           "  --version        print the version and exit\n"
           "  --help           print this help and exit\n";
}

} // namespace quillory
