/*
 * Checks how command-line words and environment values turn into options, settings, file paths,
 * printed text and exit statuses. Most tests are tables: a row holds the input and the expected
 * result, and a loop runs the rows under a SCOPED_TRACE that says which row failed. The parse
 * helper builds an argument list and returns an Options, which a test compares directly or hands
 * on to functions such as chooseColourMode, applyOptions, champsPlace or answerWithoutPlaying.
 * Environment values go in as plain pointers, with null for an unset variable, so a row can vary
 * them without touching the process's own environment.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/SettingsFile.h"

namespace zendrak {
namespace {

// Puts the program's name in front of the words, as a real command line has it, so a row lists
// only what follows: {"--colour", "16"} is passed on as three words. The count comes from the
// vector's size, and no null pointer closes the list, so the callee has to go by the count. A null
// colourEnv stands for an unset variable.
Options parse(const std::vector<const char*>& args, const char* colourEnv = nullptr) {
    std::vector<const char*> argv{"zendrak"};
    argv.insert(argv.end(), args.begin(), args.end());
    return parseOptions(static_cast<int>(argv.size()), argv.data(), colourEnv);
}

// Rebuilds the command line for failure messages: the space goes in only once the text has
// something in it, so {"--colour", "16"} gives "--colour 16" and an empty list gives an empty
// string.
std::string joined(const std::vector<const char*>& args) {
    std::string text;
    for (const char* a : args) {
        text += std::string(text.empty() ? "" : " ") + a;
    }
    return text;
}

TEST(Options, NoOptionsPlaysTheGameAsItIs) {
    const Options o = parse({});
    EXPECT_EQ(o.action, Options::Action::play);
    // Colour and champs stay without a value instead of holding a default, so that later steps can
    // tell "not asked for" from a choice and turn to the environment or the build's own folder.
    EXPECT_FALSE(o.colour.has_value());
    EXPECT_FALSE(o.champs.has_value());
    EXPECT_EQ(o.frontEnd, FrontEndChoice::terminal);
    EXPECT_FALSE(o.aspect);
    EXPECT_FALSE(o.fullScreen);
}

TEST(Options, EachOptionSetsWhatItNames) {
    // An empty {} in the colour or champs column means that the option must be left unset, not
    // that it holds an empty value.
    struct Case {
        std::vector<const char*> args;
        std::optional<ColourMode> colour;
        std::optional<std::string> champs;
        FrontEndChoice frontEnd;
        bool aspect, fullScreen;
    };
    const auto t = FrontEndChoice::terminal;
    const auto w = FrontEndChoice::window;
    const auto rgb = ColourMode::rgb;
    const auto sixteen = ColourMode::sixteen;
    // Valued options are tried both as two words and joined by '='. Only the first '=' separates,
    // so "--champs==x" yields "=x", and a separate value is taken as it stands even if it begins
    // with a dash. A lone "--" ends the options and adds nothing itself.
    const std::vector<Case> cases{
        {{"--colour", "16"}, sixteen, {}, t, false, false},
        {{"--colour=16"}, sixteen, {}, t, false, false},
        {{"--colour", "24bit"}, rgb, {}, t, false, false},
        {{"--color=24bit"}, rgb, {}, t, false, false},
        {{"--colour", "24bit", "--colour", "16"}, sixteen, {}, t, false, false}, // the last wins
        {{"--champs", "/tmp/scores/CHAMPS"}, {}, "/tmp/scores/CHAMPS", t, false, false},
        {{"--champs=../CHAMPS"}, {}, "../CHAMPS", t, false, false},
        {{"--champs", "-odd name"}, {}, "-odd name", t, false, false}, // a value, not an option
        {{"--champs==x"}, {}, "=x", t, false, false},
        {{"--window"}, {}, {}, w, false, false},
        {{"--window", "--aspect", "--full-screen"}, {}, {}, w, true, true},
        // The window's own options ask for the window: the terminal would ignore them.
        {{"--aspect"}, {}, {}, w, true, false},
        {{"--full-screen", "--"}, {}, {}, w, false, true},
        {{"--aspect", "--full-screen", "--colour", "16"}, sixteen, {}, w, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const Options o = parse(c.args);
        // An ASSERT leaves the whole test at the first row that does not parse, since the fields
        // of a failed parse mean nothing; the parser's own message is printed with it.
        ASSERT_EQ(o.action, Options::Action::play) << o.error;
        EXPECT_EQ(o.colour, c.colour);
        EXPECT_EQ(o.champs, c.champs);
        EXPECT_EQ(o.frontEnd, c.frontEnd);
        EXPECT_EQ(o.aspect, c.aspect);
        EXPECT_EQ(o.fullScreen, c.fullScreen);
    }
}

TEST(Options, HelpAndVersionWinOverWhatFollowsThem) {
    struct Case {
        std::vector<const char*> args;
        Options::Action action;
    };
    // In the last two rows the words after the deciding option, "--no-such" and "stray", would be
    // errors on their own. Reading has to stop at --help or --version for them to pass unnoticed;
    // the opposite order, "--no-such --help", is a failure in the table of mistakes.
    const std::vector<Case> cases{
        {{"--help"}, Options::Action::help},
        {{"-h"}, Options::Action::help},
        {{"--version"}, Options::Action::version},
        {{"-V"}, Options::Action::version},
        {{"--window", "--help", "--no-such"}, Options::Action::help},
        {{"--colour", "16", "--version", "stray"}, Options::Action::version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        EXPECT_EQ(parse(c.args).action, c.action);
    }
}

// Each mistake is said in one line that names the word at fault, as GNU programs say them.
TEST(Options, MistakesFailWithOneLineNamingTheWord) {
    struct Case {
        std::vector<const char*> args;
        std::string error;
    };
    // The messages are compared whole, without the "zendrak: " prefix, which is added when the
    // error is printed. "-hV" is refused as one word, so short options cannot be bundled.
    // "--colour" and "--colour=" fail differently, as a missing value and an empty one, while both
    // forms of --champs give the same message. After "--" even "--help" is an operand.
    const std::vector<Case> cases{
        {{"--no-such"}, "unrecognized option '--no-such'"},
        {{"-x"}, "unrecognized option '-x'"},
        {{"--Help"}, "unrecognized option '--Help'"},
        {{"-hV"}, "unrecognized option '-hV'"},
        {{"--colour"}, "option '--colour' needs a value: 16, 256 or 24bit"},
        {{"--colour", "88"}, "unknown colour mode '88' (use 16, 256 or 24bit)"},
        {{"--colour="}, "unknown colour mode '' (use 16, 256 or 24bit)"},
        {{"--champs"}, "option '--champs' needs a file name"},
        {{"--champs="}, "option '--champs' needs a file name"},
        {{"--help=yes"}, "option '--help' takes no value"},
        {{"--version=2"}, "option '--version' takes no value"},
        {{"--window=yes"}, "option '--window' takes no value"},
        {{"--aspect=4:3"}, "option '--aspect' takes no value"},
        {{"CHAMPS"}, "extra operand 'CHAMPS'"},
        {{"-"}, "extra operand '-'"},
        {{"--window", "--", "--help"}, "extra operand '--help'"},
        {{"--no-such", "--help"}, "unrecognized option '--no-such'"},
        {{"--record"}, "option '--record' needs a file name"},
        {{"--replay="}, "option '--replay' needs a file name"},
        {{"--demo=yes"}, "option '--demo' takes no value"},
        {{"--replay", "a.zr", "--demo"},
         "use one of '--replay', '--verify' and '--demo' at a time"},
        {{"--verify", "a.zr", "--replay", "b.zr"},
         "use one of '--replay', '--verify' and '--demo' at a time"},
        {{"--demo", "--record", "a.zr"},
         "option '--record' records a game played, not a demo or a verify"},
        {{"--verify", "a.zr", "--record", "b.zr"},
         "option '--record' records a game played, not a demo or a verify"},
        {{"--palette"}, "option '--palette' needs a palette's name"},
        {{"--palette", "Deuteranopia"},
         "unknown palette 'Deuteranopia' (use vga, deuteranopia, protanopia, tritanopia, "
         "high-contrast or monochrome)"},
        {{"--no-blink=yes"}, "option '--no-blink' takes no value"},
        {{"--reduce-flashing=1"}, "option '--reduce-flashing' takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const Options o = parse(c.args);
        EXPECT_EQ(o.action, Options::Action::fail);
        EXPECT_EQ(o.error, c.error);
    }
}

// A word that holds control codes is named with each of them written out as \xNN, so that the
// error line cannot move the player's cursor, change colours or end the line early; letters of
// other scripts (UTF-8) stay as they are. The C1 controls count, as bytes and in UTF-8.
TEST(Options, AWordsControlCodesAreWrittenOutInTheErrorLine) {
    struct Case {
        const char* word;
        std::string error;
    };
    // The expected texts are raw strings, so \x1b there is four visible characters, while in the
    // input it is one byte. Some inputs are split in two because a hex escape swallows every hex
    // digit after it: "\x9b2J" would be read as \x9b2. The bytes c2 9b are the UTF-8 form of a C1
    // control and get written out; c3 a9 is a letter and stays.
    const std::vector<Case> cases{
        {"--\x1b[31mred", R"(unrecognized option '--\x1b[31mred')"},
        {"--a\nb\rc\td", R"(unrecognized option '--a\x0ab\x0dc\x09d')"},
        {"--del\x7f", R"(unrecognized option '--del\x7f')"},
        {"--\x9b"
         "2J",
         R"(unrecognized option '--\x9b2J')"},
        {"--\xc2\x9b"
         "2J",
         R"(unrecognized option '--\xc2\x9b2J')"},
        {"--caf\xc3\xa9", "unrecognized option '--caf\xc3\xa9'"},
        {"w\x1b]0;title\x07", R"(extra operand 'w\x1b]0;title\x07')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(parse({c.word}).error, c.error);
    }
    // An option's value is quoted in the message as well, so it needs the same treatment as an
    // unknown option or an operand.
    EXPECT_EQ(parse({"--colour", "\x1b"}).error,
              R"(unknown colour mode '\x1b' (use 16, 256 or 24bit))");
}

TEST(Options, ColourFromTheEnvironmentGivesWayToTheOption) {
    struct Case {
        const char* env;
        std::vector<const char*> args;
        std::optional<ColourMode> colour;
    };
    // The same unknown word is judged by where it comes from: after --colour it is an error, but
    // in the environment it leaves the colour unset and the game still plays.
    const std::vector<Case> cases{
        {"16", {}, ColourMode::sixteen},
        {"24bit", {}, ColourMode::rgb},
        {"24bit", {"--colour", "16"}, ColourMode::sixteen},
        {"256", {}, ColourMode::xterm256},
        {"16", {"--colour=256"}, ColourMode::xterm256},
        {"", {}, std::nullopt},
        {"purple", {}, std::nullopt}, // another version's word: ignored, not a failure
    };
    for (const Case& c : cases) {
        // The value is joined to a string directly, so env must not be null in this table; an
        // unset variable would need a guard like the one in the next test.
        SCOPED_TRACE(std::string("ZENDRAK_COLOUR=") + c.env + " " + joined(c.args));
        const Options o = parse(c.args, c.env);
        EXPECT_EQ(o.action, Options::Action::play);
        EXPECT_EQ(o.colour, c.colour);
    }
}

TEST(Options, ColourModeFollowsTheChoiceThenColortermThenTerm) {
    struct Case {
        std::optional<ColourMode> chosen;
        const char* colorTerm;
        const char* term;
        ColourMode mode;
    };
    const auto sixteen = ColourMode::sixteen, xterm256 = ColourMode::xterm256;
    const auto rgb = ColourMode::rgb;
    // An explicit choice beats both variables, even when it asks for fewer colours. COLORTERM
    // comes next, and only "truecolor" and "24bit" count here: "yes" or an empty value falls
    // through to TERM. A TERM such as "xterm-88color" gets no mode of its own and ends at sixteen.
    const std::vector<Case> cases{
        {{}, nullptr, nullptr, sixteen},
        {{}, "truecolor", nullptr, rgb},
        {{}, "24bit", "xterm-256color", rgb},
        {{}, "", nullptr, sixteen},
        {{}, "yes", nullptr, sixteen},
        {sixteen, "truecolor", nullptr, sixteen},
        {rgb, nullptr, nullptr, rgb},
        // tmux and screen say 256 colours in TERM, and nothing in COLORTERM.
        {{}, nullptr, "xterm-256color", xterm256},
        {{}, nullptr, "tmux-256color", xterm256},
        {{}, nullptr, "screen-256color", xterm256},
        {{}, "", "screen-256color", xterm256},
        {{}, nullptr, "xterm", sixteen},
        {{}, nullptr, "linux", sixteen},
        {{}, nullptr, "xterm-88color", sixteen},
        {{}, nullptr, "", sixteen},
        {sixteen, nullptr, "xterm-256color", sixteen},
        {xterm256, "truecolor", "xterm", xterm256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colorTerm != nullptr ? c.colorTerm : "(unset)") + ", " +
                     (c.term != nullptr ? c.term : "(unset)"));
        // The Options is filled in by hand instead of parsed, so the row's choice and the two
        // variables are all that decide the mode.
        Options o;
        o.colour = c.chosen;
        EXPECT_EQ(chooseColourMode(o, c.colorTerm, c.term), c.mode);
    }
}

// Splits text at its newlines and drops them. A closing newline adds no empty line at the end,
// blank lines inside are kept, and an empty text gives an empty list, which is why a caller must
// check before taking the first line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(Options, ReplayOptionsNameTheirFiles) {
    // Replaying one file while recording to another is allowed, unlike --record together with
    // --demo or --verify.
    const Options played = parse({"--replay", "a.zr", "--record=b.zr"});
    EXPECT_EQ(played.action, Options::Action::play);
    EXPECT_EQ(played.replay, "a.zr");
    EXPECT_EQ(played.record, "b.zr");
    const Options verified = parse({"--verify=c.zr"});
    EXPECT_EQ(verified.action, Options::Action::verify);
    // The file to verify lands in the same field as one to replay; only the action tells the two
    // apart.
    EXPECT_EQ(verified.replay, "c.zr");
    EXPECT_TRUE(parse({"--demo", "--window"}).demo);
}

// The palette named wins; without one, NO_COLOR set to anything chooses monochrome; without
// either, the settings file's.
TEST(Options, AppearanceFromTheOptionsThenNoColorThenTheFile) {
    struct Case {
        std::vector<const char*> args;
        const char* noColor;
        Appearance expected;
        // Rows that leave this out start from a default Appearance, as if the file had nothing
        // special to say.
        Appearance file = {}; // what the settings file says
    };
    // The three values of an Appearance are the palette, whether things blink, and whether
    // flashing is reduced. Each is settled separately: in the last row the palette goes from the
    // file's deuteranopia past NO_COLOR's monochrome to the option's tritanopia, while the file's
    // blink of false survives because nothing later speaks about it.
    const std::vector<Case> cases{
        {{}, nullptr, Appearance{PaletteName::vga, true, false}},
        {{}, "", Appearance{PaletteName::vga, true, false}},
        {{}, "1", Appearance{PaletteName::monochrome, true, false}},
        {{}, "no", Appearance{PaletteName::monochrome, true, false}},
        {{"--palette", "vga"}, "1", Appearance{PaletteName::vga, true, false}},
        {{"--palette=tritanopia"}, nullptr, Appearance{PaletteName::tritanopia, true, false}},
        {{"--palette", "high-contrast", "--no-blink"},
         nullptr,
         Appearance{PaletteName::highContrast, false, false}},
        {{"--reduce-flashing", "--window"}, "x", Appearance{PaletteName::monochrome, true, true}},
        {{},
         nullptr,
         Appearance{PaletteName::protanopia, false, true},
         Appearance{PaletteName::protanopia, false, true}},
        {{},
         "1",
         Appearance{PaletteName::monochrome, true, false},
         Appearance{PaletteName::deuteranopia, true, false}},
        {{"--palette", "tritanopia"},
         "1",
         Appearance{PaletteName::tritanopia, false, false},
         Appearance{PaletteName::deuteranopia, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args) + " NO_COLOR=" + (c.noColor ? c.noColor : "(unset)"));
        const Options o = parse(c.args);
        ASSERT_EQ(o.action, Options::Action::play) << o.error;
        Settings settings;
        // The palette setting is given a word, not the enum, so the row's value is first looked up
        // for its name. The three sources are then applied from weakest to strongest: file,
        // environment, options.
        settings.palette.set(std::string(palette(c.file.palette).word), SettingSource::file);
        settings.blink.set(c.file.blink, SettingSource::file);
        settings.reduceFlashing.set(c.file.reduceFlashing, SettingSource::file);
        // The other two environment arguments are null, which leaves noColor as the only variable
        // a row can change.
        applyEnvironment(settings, nullptr, nullptr, c.noColor);
        applyOptions(settings, o);
        EXPECT_EQ(appearanceOf(settings), c.expected);
    }
}

TEST(Options, HelpNamesEveryOptionTheKeysAndTheChampionsFile) {
    const std::string help = usageText();
    EXPECT_TRUE(help.starts_with("Usage: zendrak [OPTION]...\n"));
    // These are plain substring searches, so each entry must match the help's spacing exactly. The
    // entry for the champions file stops before the folder, because that part depends on the
    // ChampsHome passed in.
    for (const char* word : {"--colour MODE",
                             "--champs FILE",
                             "--window",
                             "--aspect",
                             "--full-screen",
                             "-h, --help",
                             "-V, --version",
                             "--record FILE",
                             "--replay FILE",
                             "--verify FILE",
                             "--demo",
                             "--palette NAME",
                             "--no-blink",
                             "--reduce-flashing",
                             "NO_COLOR",
                             "(default: CHAMPS in",
                             "ZENDRAK_COLOUR",
                             "ZENDRAK_FRAME_RATE",
                             "COLORTERM",
                             "Left and Right",
                             "space fires",
                             "stealth bomb",
                             "F1",
                             "Esc",
                             "80 x 25"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word << " missing from:\n" << help;
    }
    // Esc ends the program at the speed screen, the level pause, in play and after a lost gun;
    // on the help pages and the champions table it is a key like any other.
    EXPECT_EQ(help.find("every pause"), std::string::npos) << help;
    // The search text contains the line break, so wrapping this sentence of the help differently
    // fails the test even if its words stay the same.
    EXPECT_NE(help.find("help\npages and the champions table it is a key like any other"),
              std::string::npos)
        << help;
}

TEST(Options, HelpAndVersionFitATerminalOf80Columns) {
    // Both variants are measured, since their lines about the champions file differ and only one
    // of them might run too long.
    for (const ChampsHome home : {ChampsHome::currentFolder, ChampsHome::dataFolder}) {
        for (const std::string& line : linesOf(usageText(home) + versionText())) {
            // The limit of 79 leaves the last column free. The size is in bytes, so a letter
            // outside ASCII would count more than once.
            EXPECT_LE(line.size(), 79U) << "wider than a terminal of 80: " << line;
        }
    }
}

TEST(Options, HelpSaysWhereThisBuildKeepsTheChampions) {
    const std::string here = usageText(ChampsHome::currentFolder);
    const std::string data = usageText(ChampsHome::dataFolder);
    EXPECT_NE(here.find("(default: CHAMPS in the\n                  current directory)"),
              std::string::npos)
        << here;
    for (const char* words : {"$XDG_DATA_HOME/zendrak", "~/.local/share/zendrak"}) {
        EXPECT_NE(data.find(words), std::string::npos) << words << " missing from:\n" << data;
    }
    // The data folder's help must not mention the current directory anywhere, or it would name two
    // default places.
    EXPECT_EQ(data.find("current directory"), std::string::npos) << data;
    EXPECT_NE(here.find("on a present-day computer, press I"), std::string::npos) << here;
}

// The data folder as the XDG Base Directory rules set it out: XDG_DATA_HOME when it
// is an absolute path, else ~/.local/share.
TEST(Options, ChampionsFileByBuildEnvironmentAndOption) {
    struct Case {
        std::vector<const char*> args;
        ChampsHome home;
        const char* xdg;
        const char* homeFolder;
        std::string path;
        bool makeFolders;
    };
    const auto here = ChampsHome::currentFolder;
    const auto data = ChampsHome::dataFolder;
    // A trailing slash in XDG_DATA_HOME is not doubled, and a HOME of "/" gives "/.local", not
    // "//.local". When XDG_DATA_HOME is unset, empty or relative, HOME decides; if that is missing
    // or relative too, the file falls back to plain CHAMPS. Folders are to be made only when the
    // path was built from one of the two variables, never for a path given with --champs.
    const Case cases[] = {
        {{}, here, "/x/data", "/home/ann", "CHAMPS", false},
        {{}, data, "/x/data", "/home/ann", "/x/data/zendrak/CHAMPS", true},
        {{}, data, "/x/data/", "/home/ann", "/x/data/zendrak/CHAMPS", true},
        {{}, data, nullptr, "/home/ann", "/home/ann/.local/share/zendrak/CHAMPS", true},
        {{}, data, "", "/home/ann", "/home/ann/.local/share/zendrak/CHAMPS", true},
        {{}, data, "rel/data", "/home/ann", "/home/ann/.local/share/zendrak/CHAMPS", true},
        {{}, data, "./data", "/", "/.local/share/zendrak/CHAMPS", true},
        {{}, data, nullptr, "ann", "CHAMPS", false},
        {{}, data, nullptr, nullptr, "CHAMPS", false},
        {{"--champs", "T"}, data, "/x/data", "/home/ann", "T", false},
        {{"--champs=/t/C"}, here, nullptr, nullptr, "/t/C", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args) + (c.home == data ? " data" : " here") +
                     " XDG_DATA_HOME=" + (c.xdg ? c.xdg : "(unset)") +
                     " HOME=" + (c.homeFolder ? c.homeFolder : "(unset)"));
        const ChampsPlace place = champsPlace(parse(c.args), c.home, c.xdg, c.homeFolder);
        EXPECT_EQ(place.path, c.path);
        EXPECT_EQ(place.makeFolders, c.makeFolders);
    }
}

TEST(Options, VersionSaysTheNameAndARelease) {
    const std::vector<std::string> lines = linesOf(versionText());
    // Stops the test here if there is no text, because the next check reads the first line.
    ASSERT_FALSE(lines.empty());
    // regex_match has to cover the whole line, so anything after the third number, such as a
    // suffix, fails.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(zendrak [0-9]+\.[0-9]+\.[0-9]+)")))
        << lines[0];
    EXPECT_NE(versionText().find("MIT License"), std::string::npos);
}

TEST(Options, AWrongOptionIsAnsweredOnStderrWithStatusTwo) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = answerWithoutPlaying(parse({"--bogus"}));
    // Fetching the text also ends the capture. Both streams are given back before the first check,
    // so that a failure message reaches the real output instead of the captured text.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "zendrak: unrecognized option '--bogus'\n"
                   "Try 'zendrak --help' for more information.\n");
}

TEST(Options, HelpAndVersionAreAnsweredOnStdoutWithStatusZero) {
    for (const char* arg : {"--help", "--version"}) {
        SCOPED_TRACE(arg);
        // GoogleTest allows one capture of a stream at a time, so each round must start its own
        // and fetch it before the next begins.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = answerWithoutPlaying(parse({arg}));
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0);
        // Told apart by their own words, written out here: the usage line, or the release.
        if (std::string(arg) == "--help") {
            EXPECT_TRUE(out.starts_with("Usage: zendrak [OPTION]...\n")) << out;
            EXPECT_NE(out.find("-V, --version"), std::string::npos) << out;
        } else {
            // A search is used here because the licence follows the release line; a full match
            // would have to describe all of the output.
            EXPECT_TRUE(std::regex_search(out, std::regex(R"(^zendrak [0-9]+\.[0-9]+\.[0-9]+\n)")))
                << out;
            EXPECT_NE(out.find("MIT License"), std::string::npos) << out;
            EXPECT_EQ(out.find("Usage:"), std::string::npos) << out;
        }
        EXPECT_EQ(err, "");
    }
}

} // namespace
} // namespace zendrak

namespace zendrak {
namespace {

TEST(Options, TheTerminalFrameRateIs60UnlessTheEnvironmentGivesAWholeNumberUpTo240) {
    // Values out of range go back to 60 and are not clamped: "241" gives 60, not 240. The whole
    // text has to be a number, so "12a" and " 120" are refused as well. The last value,
    // 99999999999, is too big for a 32-bit int and must be rejected, not wrapped round into some
    // rate that looks valid.
    const std::pair<const char*, int> cases[] = {
        {nullptr, 60}, {"", 60},  {"120", 120}, {"60", 60},  {"1", 1},     {"240", 240},
        {"241", 60},   {"0", 60}, {"-5", 60},   {"12a", 60}, {" 120", 60}, {"99999999999", 60},
    };
    for (const auto& [value, rate] : cases) {
        SCOPED_TRACE(value ? value : "unset");
        EXPECT_EQ(terminalFrameRate(value), rate);
    }
}

} // namespace
} // namespace zendrak
