/*
 * Checks what ParseMergeArguments makes of a command line and what MergeHelpText prints. The tests
 * hand their words to Parse, which calls the parser and returns its ParsedArguments: options holds
 * a value when the line was accepted and is empty when it was refused, and error then carries the
 * one line to show. Accepted lines are checked field by field in MergeOptions, refused ones by the
 * exact wording of error. Error and help texts are turned into UTF-8 before they are compared or
 * searched.
 */
#include "MergeArguments.h"

#include "Utf.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace orvalen {
namespace {

// Copies the literals into the owned strings that the parser takes. The list holds no program
// name: its first element is already the first argument, so an empty list stands for a command
// typed without arguments.
ParsedArguments Parse(std::initializer_list<const char16_t*> arguments) {
    std::vector<std::u16string> list;
    for (const char16_t* argument : arguments)
        list.emplace_back(argument);
    return ParseMergeArguments(list);
}

// Two bare words are told apart by their order alone, the source first and the target second. The
// rest of the checks pin the defaults, so a changed default has to be changed here and in the help
// test, which looks for "+9" and "5m".
TEST(MergeArguments, TwoFoldersAloneTakeTheWindowsDefaults) {
    const ParsedArguments parsed = Parse({u"D:\\Cams\\Porch", u"E:\\Videos"});
    // ASSERT ends the test here when the line was refused, because the next line dereferences
    // options. The parser's own error becomes the failure message.
    ASSERT_TRUE(parsed.options) << ToUtf8(parsed.error);
    const MergeOptions& options = *parsed.options;
    EXPECT_EQ(options.source, u"D:\\Cams\\Porch");
    EXPECT_EQ(options.target, u"E:\\Videos");
    // The offset is kept as text with its sign, beside the number in gmt.hours that a later test
    // reads.
    EXPECT_EQ(options.gmt.text, u"+9");
    EXPECT_EQ(options.longest, LongestVideo::NoLimit);
    EXPECT_EQ(options.ffmpeg, u"");
    EXPECT_EQ(options.leftOut, LeftOutChoice::MergeOthers);
    EXPECT_EQ(options.settle, std::chrono::minutes(5));
    EXPECT_FALSE(options.dryRun);
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.version);
}

// Options may stand before, between and after the folders. Here --gmt takes "-5", --ffmpeg the
// path and --settle "90s", which leaves "src" and "dst" as the only bare words. "-5" must be read
// as the value of --gmt although it starts with a dash like an option.
TEST(MergeArguments, EveryOptionWithItsValueSeparateOrAfterAnEqualsSign) {
    const ParsedArguments parsed =
        Parse({u"--gmt", u"-5", u"src", u"--longest=1h", u"--ffmpeg", u"C:\\Tools\\ffmpeg.exe", u"--left-out=stop",
               u"--settle", u"90s", u"dst", u"--dry-run"});
    ASSERT_TRUE(parsed.options) << ToUtf8(parsed.error);
    const MergeOptions& options = *parsed.options;
    EXPECT_EQ(options.source, u"src");
    EXPECT_EQ(options.target, u"dst");
    EXPECT_EQ(options.gmt.text, u"-5");
    EXPECT_EQ(options.longest, LongestVideo::Hour);
    EXPECT_EQ(options.ffmpeg, u"C:\\Tools\\ffmpeg.exe");
    EXPECT_EQ(options.leftOut, LeftOutChoice::Stop);
    EXPECT_EQ(options.settle, std::chrono::seconds(90));
    EXPECT_TRUE(options.dryRun);
    // Without --timelapse the speed is 0. That cannot be mixed up with a speed asked for, since
    // "0x" is refused as a value.
    EXPECT_EQ(options.timelapse, 0u);
}

TEST(MergeArguments, TimelapseTakesASpeed) {
    const struct {
        // An initializer_list only refers to its elements. Written as nested braces in this array,
        // they live as long as cases does; a list filled from a temporary and kept for later would
        // dangle.
        std::initializer_list<const char16_t*> arguments;
        std::uint32_t speed;
    } cases[] = {{{u"src", u"dst", u"--timelapse", u"60x"}, 60},
                 {{u"--timelapse=600x", u"src", u"dst"}, 600},
                 {{u"src", u"dst", u"--timelapse=1x"}, 1}};
    for (const auto& c : cases) {
        const ParsedArguments parsed = Parse(c.arguments);
        ASSERT_TRUE(parsed.options) << ToUtf8(parsed.error);
        EXPECT_EQ(parsed.options->timelapse, c.speed);
        // Shows that the speed was taken as the option's value and not as a folder, wherever the
        // option stands.
        EXPECT_EQ(parsed.options->target, u"dst");
    }
}

// Covers accepted values only, the ends of the ranges included; the values just outside them are
// in AWrongArgumentIsNamed.
TEST(MergeArguments, EachValueOfTheLimitedOptions) {
    const struct {
        const char16_t* argument;
        LongestVideo longest;
    } longest[] = {{u"--longest=none", LongestVideo::NoLimit},
                   {u"--longest=15m", LongestVideo::QuarterHour},
                   {u"--longest=1h", LongestVideo::Hour},
                   {u"--longest=1d", LongestVideo::Day}};
    for (const auto& c : longest) {
        // The two folders are needed in each line: without them it would be refused for the
        // missing folders, whatever the option says.
        const ParsedArguments parsed = Parse({u"a", u"b", c.argument});
        ASSERT_TRUE(parsed.options) << ToUtf8(c.argument);
        EXPECT_EQ(parsed.options->longest, c.longest) << ToUtf8(c.argument);
    }
    // "0" is accepted without a unit, while "5" is refused below. 24h is the longest time allowed,
    // and 25h is refused.
    const struct {
        const char16_t* argument;
        std::chrono::seconds settle;
    } settles[] = {{u"--settle=0", std::chrono::seconds(0)},
                   {u"--settle=45s", std::chrono::seconds(45)},
                   {u"--settle=10m", std::chrono::minutes(10)},
                   {u"--settle=24h", std::chrono::hours(24)}};
    for (const auto& c : settles) {
        const ParsedArguments parsed = Parse({u"a", u"b", c.argument});
        ASSERT_TRUE(parsed.options) << ToUtf8(c.argument);
        EXPECT_EQ(parsed.options->settle, c.settle) << ToUtf8(c.argument);
    }
    // The offset is a separate word here, so "-12" and "-1" again have to pass as values. The sign
    // may be left out, and both ends of the range, -12 and +12, belong to it.
    for (const char16_t* offset : {u"+12", u"-12", u"0", u"+0", u"9", u"-1"}) {
        const ParsedArguments parsed = Parse({u"a", u"b", u"--gmt", offset});
        ASSERT_TRUE(parsed.options) << ToUtf8(offset);
        // std::stoi reads a leading plus or minus, so "+12" gives 12, "9" gives 9 and "+0" gives
        // 0, the same numbers that hours must hold.
        EXPECT_EQ(parsed.options->gmt.hours, std::stoi(ToUtf8(offset)));
    }
}

// A drive's root loses its backslash as well: "E:\" becomes "E:". Code that builds a path on
// either folder has to put the separator in itself.
TEST(MergeArguments, AFoldersTrailingSeparatorsAreDropped) {
    const ParsedArguments parsed = Parse({u"D:\\Cams\\Porch\\", u"E:\\"});
    ASSERT_TRUE(parsed.options) << ToUtf8(parsed.error);
    EXPECT_EQ(parsed.options->source, u"D:\\Cams\\Porch");
    EXPECT_EQ(parsed.options->target, u"E:");
}

TEST(MergeArguments, HelpNeedsNoFolders) {
    for (const char16_t* help : {u"--help", u"-h", u"/?"}) {
        const ParsedArguments parsed = Parse({help});
        ASSERT_TRUE(parsed.options) << ToUtf8(help);
        EXPECT_TRUE(parsed.options->help);
    }
}

// --version, like --help, asks for no folders and is read wherever it
// stands; the folders and options beside it are still read and checked.
TEST(MergeArguments, VersionNeedsNoFolders) {
    // The two flags are independent, so --version with --help sets both. The row with "src" alone
    // would be refused for its missing target if --version were not there, and the last row shows
    // that version stays false unless asked for.
    const struct {
        std::initializer_list<const char16_t*> arguments;
        bool help;
        bool version;
    } cases[] = {
        {{u"--version"}, false, true},
        {{u"src", u"--version"}, false, true},
        {{u"--version", u"src", u"dst", u"--dry-run"}, false, true},
        {{u"--version", u"--help"}, true, true},
        {{u"src", u"dst"}, false, false},
    };
    for (const auto& c : cases) {
        const ParsedArguments parsed = Parse(c.arguments);
        ASSERT_TRUE(parsed.options) << ToUtf8(parsed.error);
        EXPECT_EQ(parsed.options->help, c.help) << c.arguments.size();
        EXPECT_EQ(parsed.options->version, c.version) << c.arguments.size();
    }
    // A wrong value is refused even beside --version.
    EXPECT_FALSE(Parse({u"--version", u"--longest", u"2h"}).options);
}

// Each wrong command line is refused with the one line that names its
// fault.
TEST(MergeArguments, AWrongArgumentIsNamed) {
    // An unknown option is named without its value, so "--colour=red" reports "--colour". "--gmt"
    // at the end of the line lacks a value, while "--gmt=" has an empty one and fails the range
    // check with "". Values are matched by case ("1H" is wrong) and "009" is refused though it
    // would read as 9. 99999999m is 5,999,999,940 seconds, more than 32 bits hold, and must still
    // be refused as too long instead of wrapping round to a short time.
    const struct {
        std::initializer_list<const char16_t*> arguments;
        const char16_t* error;
    } cases[] = {
        {{}, u"the source folder and the target folder are missing"},
        {{u"src"}, u"the target folder is missing"},
        {{u"src", u"dst", u"more"}, u"one folder too many: \"more\""},
        {{u"src", u"", u"dst"}, u"an empty folder name"},
        {{u"src", u"dst", u"--colour"}, u"unknown option \"--colour\""},
        {{u"src", u"dst", u"--colour=red"}, u"unknown option \"--colour\""},
        {{u"src", u"dst", u"-x"}, u"unknown option \"-x\""},
        {{u"src", u"dst", u"--gmt"}, u"--gmt needs a value"},
        {{u"src", u"dst", u"--gmt", u"13"}, u"--gmt takes a whole number of hours from -12 to +12, not \"13\""},
        {{u"src", u"dst", u"--gmt=-13"}, u"--gmt takes a whole number of hours from -12 to +12, not \"-13\""},
        {{u"src", u"dst", u"--gmt=+5.5"}, u"--gmt takes a whole number of hours from -12 to +12, not \"+5.5\""},
        {{u"src", u"dst", u"--gmt="}, u"--gmt takes a whole number of hours from -12 to +12, not \"\""},
        {{u"src", u"dst", u"--gmt=+"}, u"--gmt takes a whole number of hours from -12 to +12, not \"+\""},
        {{u"src", u"dst", u"--gmt=009"}, u"--gmt takes a whole number of hours from -12 to +12, not \"009\""},
        {{u"src", u"dst", u"--longest=2h"}, u"--longest takes none, 15m, 1h or 1d, not \"2h\""},
        {{u"src", u"dst", u"--longest", u"1H"}, u"--longest takes none, 15m, 1h or 1d, not \"1H\""},
        {{u"src", u"dst", u"--ffmpeg="}, u"--ffmpeg needs the path of an ffmpeg.exe"},
        {{u"src", u"dst", u"--left-out=ask"}, u"--left-out takes merge or stop, not \"ask\""},
        {{u"src", u"dst", u"--settle=5"},
         u"--settle takes 0 or a time such as 90s, 5m or 1h, up to 24h, not \"5\""},
        {{u"src", u"dst", u"--settle=5d"},
         u"--settle takes 0 or a time such as 90s, 5m or 1h, up to 24h, not \"5d\""},
        {{u"src", u"dst", u"--settle=-5m"},
         u"--settle takes 0 or a time such as 90s, 5m or 1h, up to 24h, not \"-5m\""},
        {{u"src", u"dst", u"--settle=25h"},
         u"--settle takes 0 or a time such as 90s, 5m or 1h, up to 24h, not \"25h\""},
        {{u"src", u"dst", u"--settle=99999999m"},
         u"--settle takes 0 or a time such as 90s, 5m or 1h, up to 24h, not \"99999999m\""},
        {{u"src", u"dst", u"--timelapse"}, u"--timelapse needs a value"},
        {{u"src", u"dst", u"--timelapse", u"60"}, u"--timelapse takes a speed such as 60x or 600x, not \"60\""},
        {{u"src", u"dst", u"--timelapse=0x"}, u"--timelapse takes a speed such as 60x or 600x, not \"0x\""},
    };
    for (const auto& c : cases) {
        const ParsedArguments parsed = Parse(c.arguments);
        // EXPECT lets the loop go on, so one run reports each row that fails; error can be read
        // whether or not options has a value.
        EXPECT_FALSE(parsed.options) << ToUtf8(c.error);
        EXPECT_EQ(ToUtf8(parsed.error), ToUtf8(c.error));
    }
}

TEST(MergeArguments, TheHelpNamesTheVersionEveryOptionAndTheExitStatuses) {
    const std::string help = ToUtf8(MergeHelpText(u"OrvalenMerge", u"1.2.3"));
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the help begins with the name and the version.
    EXPECT_EQ(help.rfind("OrvalenMerge 1.2.3 ", 0), 0u) << help;
    for (const char* part : {"SOURCE TARGET", "--gmt", "+9", "--longest", "15m", "1h", "1d", "--ffmpeg", "--left-out",
                             "--settle", "5m", "--timelapse", "60x", "--dry-run", "--help", "--version", "Exit status: 0", "1 a video failed",
                             "2 a wrong argument", "3 another merge into TARGET is running", "130"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

// On Linux ffmpeg comes from PATH, and SIGTERM (systemd's stop) has a status
// of its own; the Windows text names neither.
TEST(MergeArguments, TheHelpOfEachHostNamesItsFfmpegAndItsStops) {
    // The host is passed explicitly, so both texts are tested on whichever system the tests run.
    const std::string windows = ToUtf8(MergeHelpText(u"OrvalenMerge", u"1.2.3", MergeHost::Windows));
    const std::string posix = ToUtf8(MergeHelpText(u"orvalen-merge", u"1.2.3", MergeHost::Posix));
    EXPECT_NE(windows.find("the ffmpeg.exe to run (default: the one beside OrvalenMerge)"), std::string::npos);
    EXPECT_EQ(windows.find("SIGTERM"), std::string::npos);
    EXPECT_NE(posix.find("the ffmpeg to run (default: ffmpeg found on PATH)"), std::string::npos);
    // The expected text contains a line break, so wrapping this paragraph of the help differently
    // fails the test.
    EXPECT_NE(posix.find("130 stopped\nwith Ctrl+C or SIGHUP, 143 stopped with SIGTERM."), std::string::npos);
    EXPECT_EQ(posix.find(".exe"), std::string::npos);
}

} // namespace
} // namespace orvalen
