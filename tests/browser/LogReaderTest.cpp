// The benchmark log reader, on logs laid out as the engine writes them.

#include <gtest/gtest.h>

#include <filesystem>

#include "BrowserStrings.h"
#include "BrowserTestSupport.h"
#include "TempFolder.h"
#include "YourSystem.h"

namespace browser {
namespace {

using test::LogValues;
using test::RecordingPrompts;
using test::WithFrameTime;
using test::WriteLog;

// For logs that must be taken: a refusal leaves as an exception and fails the calling test.
CYourSystem Parse(const std::string& text) {
    CYourSystem your(nullptr);
    your.ParseLog(text);
    return your;
}

// The reason a log is refused with, or nothing when it is taken.
std::string ParseFailure(const std::string& text) {
    // Only LogFormatError counts as a refusal. Another exception type passes through and fails the
    // test, so a crash in the parser isn't mistaken for a refused log.
    CYourSystem your(nullptr);
    try {
        your.ParseLog(text);
    } catch (const LogFormatError& e) {
        return e.Reason();
    }
    return "";
}

// The log of a run of `frames` frames of 20 ms (at least 20), whose total is
// their sum, and whose stage lines add up to no more than it.
std::string LogOf20MsFrames(size_t frames) {
    // The timeline is given in hundredths of a millisecond and the total in whole milliseconds:
    // 2000 is a frame of 20.00 ms, and 20 such frames make 400 ms. The stages add up to 100 + 300
    // = 400 ms, which is why fewer than 20 frames would put the total below its stage lines.
    LogValues run;
    run.timeline.assign(frames, 2000);
    run.allFrameTime = static_cast<uint32_t>(frames * 20);
    run.stages = {100, 0, 0, 0, 0, 300, 0, 0, 0, 0, 0, 0, 0, 0};
    return WriteLog(run);
}

// The log without the line that begins with `start`.
std::string WithoutLine(std::string log, const std::string& start) {
    // Cuts from the first place where the text stands up to and including the line end; the 2 is
    // the length of "\r\n". The text must occur in the log, since erase throws when the search
    // finds nothing.
    const size_t pos = log.find(start);
    return log.erase(pos, log.find("\r\n", pos) + 2 - pos);
}

TEST(LogReader, EngineLogOf5000FramesGivesTheResultAndTimelineExtremes) {
    LogValues run;
    run.timeline.assign(5000, 4000);
    // The shortest time stands at frames 10 and 4001, and the index expected below is 10, so the
    // first of equal extremes is kept.
    run.timeline[10] = 1205;  // 12.05 ms
    run.timeline[4000] = 8099;
    run.timeline[4001] = 1205;
    // 5000 frames in 200000 ms are 25 FPS, and 640 × 480 × 25 / 1000 gives the 7680 points
    // expected below.
    run.allFrameTime = 200000;
    CYourSystem your = Parse(WriteLog(run));
    // The date is kept as the text in the log. Its middle part, 21, shows that it isn't read as
    // year, month, day.
    EXPECT_EQ(your.Date, "2003-21-06");
    EXPECT_EQ(your.Settings.Screen_X_Size, 640);
    EXPECT_EQ(your.Settings.Screen_Bitdepth, 32);
    EXPECT_EQ(your.Settings.Shadows, 1);
    EXPECT_EQ(your.Settings.ActSceneName, "demo");
    EXPECT_EQ(your.FramesRendered, 5000);
    EXPECT_EQ(your.FrameTimes[10], 12.05f);
    EXPECT_EQ(your.MinFrameTime, 12.05f);  // from the timeline, not the [Results] line
    EXPECT_EQ(your.MaxFrameTime, 80.99f);
    EXPECT_EQ(your.MinFrameIndex, 10);
    EXPECT_EQ(your.MaxFrameIndex, 4000);
    EXPECT_EQ(your.AvgFPS, 25.0f);
    EXPECT_EQ(your.Glintpoints, 7680);
    EXPECT_EQ(your.RenderingPass2, 4000.0f);
    EXPECT_EQ(your.PaintVolumetric, 40.0f);
    EXPECT_EQ(your.AllVGATime, 500.0f);
    EXPECT_EQ(your.SubStageTimes[0][0], 0.0f);  // the engine writes no sub-stage lines
}

TEST(LogReader, KeyAndSectionVariants) {
    // The frame size first, so that a case can overwrite it.
    const std::string head =
        "[Settings]\r\nScreen_X_Size=320\r\nScreen_Y_Size=240\r\n"
        "[Lumacore LogFile]\r\nDate=2004-01-02\r\n";
    // Completes the least a log needs to be taken: a frame size, a total, a frame count and as
    // many timeline lines as the count says. The head ends inside a section other than [Settings],
    // so a case that brings no recognised section of its own can't set a setting by accident.
    const std::string tail =
        "[Results]\r\nAllFrameTime=100\r\nFramesRendered=1\r\n[Timeline]\r\n10.00\r\n";
    struct Case {
        const char* name;
        std::string body;
        // A pointer to member lets each case name the setting it looks at, so one loop serves them
        // all.
        int32_t CBenchSettings::*field;
        int32_t expected;
    };
    // Blanks before a section or a key are skipped, but a tab isn't, and the section name must
    // match exactly, in case and up to the line end. A key with a blank before its equals sign is
    // an unknown key, which is ignored and leaves the setting at 0. Values are more tolerant:
    // blanks, a tab, a plus sign or a stray CR around the number do no harm. A later line replaces
    // an earlier one, as height 2 replaces 240.
    const Case cases[] = {
        {"plain", "[Settings]\r\nShadows=1\r\n", &CBenchSettings::Shadows, 1},
        {"indented section", "   [Settings]\r\nShadows=1\r\n", &CBenchSettings::Shadows, 1},
        {"blank after section", "[Settings] \r\nShadows=1\r\n", &CBenchSettings::Shadows, 0},
        {"lower-case section", "[settings]\r\nShadows=1\r\n", &CBenchSettings::Shadows, 0},
        {"indented key", "[Settings]\r\n  Shadows=1\r\n", &CBenchSettings::Shadows, 1},
        {"blank before =", "[Settings]\r\nShadows =1\r\n", &CBenchSettings::Shadows, 0},
        {"tab before key", "[Settings]\r\n\tShadows=1\r\n", &CBenchSettings::Shadows, 0},
        {"LF line ends", "[Settings]\nShadows=1\n", &CBenchSettings::Shadows, 1},
        {"blanks around a number", "[Settings]\r\nScreen_X_Size= 640 \r\n",
         &CBenchSettings::Screen_X_Size, 640},
        {"tab after a number", "[Settings]\r\nShadows=1\t\r\n", &CBenchSettings::Shadows, 1},
        {"stray CR before the line end", "[Settings]\r\nShadows=1\r\r\n", &CBenchSettings::Shadows,
         1},
        {"plus sign", "[Settings]\r\nShadows=+1\r\n", &CBenchSettings::Shadows, 1},
        {"setting 2 stored as read", "[Settings]\r\nDepthOfField=2\r\n",
         &CBenchSettings::DepthOfField, 2},
        {"setting -1 stored as read", "[Settings]\r\nRadiosity=-1\r\n", &CBenchSettings::Radiosity,
         -1},
        {"width 2 stays", "[Settings]\r\nScreen_Y_Size=2\r\n", &CBenchSettings::Screen_Y_Size, 2},
        {"detailed key in settings", "[detailed Results]\r\nDepthOfField=1\r\n",
         &CBenchSettings::DepthOfField, 0},
        {"key before any section", "Shadows=1\r\n", &CBenchSettings::Shadows, 0},
    };
    for (const Case& c : cases) {
        CYourSystem your = Parse(head + c.body + tail);
        EXPECT_EQ(your.Settings.*c.field, c.expected) << c.name;
    }
}

TEST(LogReader, SectionsDecideWhichFieldAKeySets) {
    // DepthOfField appears twice, as a setting of 1 and as a time of 33.25, and only the section
    // tells them apart. The scene name keeps its blanks, unlike a number. Empty timeline lines
    // don't count as frames, so the three times match FramesRendered=3.
    const std::string text =
        "[Settings]\r\nScreen_X_Size=640\r\nScreen_Y_Size=480\r\nDepthOfField=1\r\n"
        "ActSceneName=  my scene \r\n"
        "[Results]\r\nClearBuffer=77\r\nAllFrameTime=120.5\r\nFramesRendered=3\r\n"
        "[detailed Results]\r\nDepthOfField=33.25\r\nInitVariables=1.5\r\nSetupLineValues=2\r\n"
        "SortShadowsTables=4\r\nBspUpdateLRTopTable=5\r\nMirrorSelectTables=6\r\n"
        "SetupShadowObjObjTable=7\r\nRayRenderPass1=8\r\nRayCalcObjectGlow=9\r\n"
        "VolCalcMirrorLights=10\r\nVolCalcLights=11\r\nUnknownKey=12\r\n"
        "[Timeline]\r\n\r\n10\r\n\r\n20.5\r\n30\r\n\r\n[End of LogFile]\r\n";
    CYourSystem your = Parse(text);
    EXPECT_EQ(your.Settings.DepthOfField, 1);
    EXPECT_EQ(your.DepthOfField, 33.25f);
    EXPECT_EQ(your.Settings.ActSceneName, "  my scene ");
    EXPECT_EQ(your.ClearBuffer, 0.0f);  // a detailed key under [Results] is ignored
    EXPECT_EQ(your.AllFrameTime, 120.5f);
    // Row and slot give the place in SubStageTimes that each detailed key fills. The values all
    // differ, so a key that lands in another key's slot is noticed. UnknownKey sets nothing and
    // doesn't refuse the log.
    const struct {
        int row, slot;
        float value;
    } slots[] = {{0, 0, 1.5f}, {0, 1, 2}, {1, 4, 4}, {2, 3, 5},   {3, 5, 6},
                 {4, 5, 7},    {5, 2, 8}, {9, 1, 9}, {10, 4, 10}, {11, 2, 11}};
    for (const auto& s : slots) EXPECT_EQ(your.SubStageTimes[s.row][s.slot], s.value);
    EXPECT_EQ(your.FrameTimes[1], 20.5f);
    EXPECT_EQ(your.MinFrameTime, 10.0f);
    EXPECT_EQ(your.MaxFrameTime, 30.0f);
}

TEST(LogReader, MalformedLogsAreRefusedWithTheirReason) {
    LogValues run;
    run.timeline.assign(3, 2000);
    const std::string good = WriteLog(run);
    // The text to replace must occur in the log: find would otherwise return npos, and replace
    // throws on that. Only the first occurrence is changed.
    auto replace = [&good](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // The expected reasons also fix the order of the checks. A value is checked when its line is
    // read, so a frame count of 0 or -5 is refused for its range although the frame size is
    // missing too. Missing keys are looked for at the end, which is why an empty file is refused
    // for the width.
    struct Case {
        const char* name;
        std::string text;
        std::string reason;
    };
    // One frame above the limit of 10000; the count line is refused, so the reason names
    // FramesRendered and not the timeline.
    LogValues big;
    big.timeline.assign(10001, 2000);
    LogValues zero;
    zero.timeline.assign(3, 0);
    const Case cases[] = {
        {"empty value", replace("Shadows=1", "Shadows="), "Shadows has no value"},
        {"empty date", replace("Date=2003-21-06", "Date="), "Date has no value"},
        {"10001 frames", WriteLog(big), "FramesRendered \"10001\" is not between 1 and 10000"},
        {"one line too many", replace("FramesRendered=3", "FramesRendered=2"),
         "the timeline holds 3 frame times for FramesRendered 2"},
        {"one line too few", replace("FramesRendered=3", "FramesRendered=4"),
         "the timeline holds 3 frame times for FramesRendered 4"},
        {"no timeline", good.substr(0, good.find("[Timeline]")),
         "the timeline holds 0 frame times for FramesRendered 3"},
        {"timeline before results",
         "[Settings]\r\nScreen_X_Size=640\r\nScreen_Y_Size=480\r\n"
         "[Timeline]\r\n1.00\r\n[Results]\r\nFramesRendered=1\r\nAllFrameTime=5\r\n",
         "the timeline comes before FramesRendered"},
        {"all frames zero", WriteLog(zero), "frame time \"0.00\" in line 40 is not above 0"},
        {"no frames", "[Results]\r\nFramesRendered=0\r\nAllFrameTime=5\r\n",
         "FramesRendered \"0\" is not between 1 and 10000"},
        {"negative frame count", "[Results]\r\nFramesRendered=-5\r\n",
         "FramesRendered \"-5\" is not between 1 and 10000"},
        {"empty file", "", "Screen_X_Size is missing"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFailure(c.text), c.reason) << c.name;

    // The limit itself is allowed. The total has to be set to 10000 × 20 ms = 200000 ms, because
    // the default of 10000 ms would be refused as far below the sum of the timeline.
    LogValues most;
    most.timeline.assign(10000, 2000);
    most.allFrameTime = 200000;
    EXPECT_EQ(ParseFailure(WriteLog(most)), "");
}

TEST(LogReader, ReadDataReportsTheFileAndTheReasonAndGoesOn) {
    TempFolder folder;
    RecordingPrompts prompts;
    CYourSystem missing(nullptr);
    EXPECT_FALSE(missing.ReadData());
    ASSERT_EQ(prompts.messages.size(), 1u);
    // A missing file is named with the path as asked for, with a capital D in Data. Once the file
    // exists, the messages below carry the folder's spelling on disk, data. No reason in brackets
    // is given for a missing file.
    EXPECT_EQ(prompts.messages[0], "Couldn't read: " + folder.Path() + "/Data/log.llf !");

    LogValues run;
    run.timeline.assign(3, 2000);
    std::string text = WriteLog(run);
    // 16 is the length of "FramesRendered=3". The count now disagrees with the three timeline
    // lines.
    text.replace(text.find("FramesRendered=3"), 16, "FramesRendered=2");
    folder.WriteHostFile("data/log.llf", text);
    CYourSystem bad(nullptr);
    EXPECT_FALSE(bad.ReadData());
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1], "Couldn't read: " + folder.Path() +
                                       "/data/log.llf (the timeline holds 3 frame times for "
                                       "FramesRendered 2) !");
    // A failed read isn't rolled back: the settings come before the fault and are already stored,
    // so after false the object can be partly filled.
    EXPECT_EQ(bad.Settings.Screen_X_Size, 640);  // what was read up to the fault stays

    folder.WriteHostFile("data/log.llf", WriteLog(run));
    CYourSystem good(nullptr);
    EXPECT_TRUE(good.ReadData());
    // A successful read shows no message, so the count is still that of the two failures.
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(good.FramesRendered, 3);

    std::filesystem::remove(folder.HostPath("data/log.llf"));
    // A folder in the file's place is found but can't be read as a file, so the message has the
    // system's error text in brackets instead of the plain form for a missing file. The old file
    // must be removed first, as a folder can't be created over it.
    std::filesystem::create_directories(folder.HostPath("data/log.llf"));
    CYourSystem folderInPlace(nullptr);
    EXPECT_FALSE(folderInPlace.ReadData());
    ASSERT_EQ(prompts.messages.size(), 3u);
    EXPECT_EQ(prompts.messages[2],
              "Couldn't read: " + folder.Path() + "/data/log.llf (Is a directory) !");
}

// A value no run of the engine can write is refused as a damaged log: the
// reason names the line by its key, or a frame time by its line of the file,
// with the value as written and why it cannot be; the widest values a run can
// write still pass.
TEST(LogReader, ImpossibleValuesAreRefusedNamingTheValue) {
    TempFolder folder;
    RecordingPrompts prompts;
    LogValues run;
    // Twenty frames of 20.00 ms make 400 ms, far less than the default total of 10000 ms, so the
    // check of the total against the timeline doesn't get in the way of the cases.
    run.timeline.assign(20, 2000);
    const std::string good = WriteLog(run);
    auto replace = [&good](const std::string& from, const std::string& to) {
        return test::Replaced(good, from, to);
    };
    // The log with only the first n of its frame times.
    auto cutAfter = [&good](int n) {
        // 12 is the length of "[Timeline]\r\n", so the search starts at the first frame time and
        // moves on by one line per round. The end line of the log is cut off as well.
        size_t pos = good.find("[Timeline]\r\n") + 12;
        for (int i = 0; i < n; ++i) pos = good.find("\r\n", pos) + 2;
        return good.substr(0, pos);
    };
    // Put in place of the end line, these bring the timeline to 20 + 50 = 70 times.
    std::string fiftyMore;
    for (int i = 0; i < 50; ++i) fiftyMore += "20.00\r\n";
    const std::string s40(40, 's');
    // Times are decimals without an exponent: 1e39, 1e-45 and 1e-30.
    const std::string kBeyondAFloat = "1" + std::string(39, '0');
    // This is above 0 and still rounds to a float above 0, but 1000 divided by it is too large for
    // a float, so no frame rate can be formed from it.
    const std::string k1em45 = "0." + std::string(44, '0') + "1";
    const std::string k1em30 = "0." + std::string(29, '0') + "1";
    // Made so that a total of 1e-30 ms gets as far as the score check. The frames add up to just
    // 0.2 ms, within the rounding allowed between total and timeline, and the stages are 0, so
    // neither of those checks refuses the log first. The score would be about 6e36, far beyond 32
    // bits.
    LogValues shortFrames = run;
    shortFrames.timeline.assign(20, 1);  // 0.01 ms each
    shortFrames.stages.fill(0);
    // A reason quotes at most 40 characters of a value and then adds "...": the 40 digits of 1e39
    // appear whole, while the 47 characters of 1e-45 are cut. A control character such as a tab is
    // quoted as "?". Lower bounds differ by kind: a frame time and the total must be above 0,
    // whereas a stage or present time may be 0.
    struct Case {
        const char* name;
        std::string text;
        std::string reason;  // empty: the log is taken
    };
    // Frame n of the timeline is line 39 + n of the file.
    const Case cases[] = {
        {"frame time 0.00", WithFrameTime(good, 18, "0.00"),
         "frame time \"0.00\" in line 57 is not above 0"},
        {"frame time abc", WithFrameTime(good, 18, "abc"),
         "frame time \"abc\" in line 57 is not a number"},
        {"frame time -5.00", WithFrameTime(good, 18, "-5.00"),
         "frame time \"-5.00\" in line 57 is not above 0"},
        {"frame time a tab", WithFrameTime(good, 5, "\t"),
         "frame time \"?\" in line 44 is not a number"},
        {"frame time NaN", WithFrameTime(good, 17, "nan"),
         "frame time \"nan\" in line 56 is not a number"},
        {"frame time inf", WithFrameTime(good, 1, "inf"),
         "frame time \"inf\" in line 40 is not a number"},
        {"frame time beyond a float", WithFrameTime(good, 2, kBeyondAFloat),
         "frame time \"" + kBeyondAFloat + "\" in line 41 is too large"},
        {"negative frame time", WithFrameTime(good, 20, "-20.00"),
         "frame time \"-20.00\" in line 59 is not above 0"},
        {"frame time too short for a rate", WithFrameTime(good, 3, k1em45),
         "frame time \"" + k1em45.substr(0, 40) + "...\" in line 42 is too small"},
        {"frame time beyond a double", WithFrameTime(good, 4, "0." + std::string(400, '0') + "1"),
         "frame time \"0." + std::string(38, '0') + "...\" in line 43 is too small"},
        {"timeline cut in half", cutAfter(10),
         "the timeline holds 10 frame times for FramesRendered 20"},
        {"50 timeline lines too many", replace("[End of LogFile]", fiftyMore),
         "the timeline holds 70 frame times for FramesRendered 20"},
        {"width 1e20", replace("Screen_X_Size=640", "Screen_X_Size=100000000000000000000"),
         "Screen_X_Size \"100000000000000000000\" is not between 1 and 1600"},
        {"width 0", replace("Screen_X_Size=640", "Screen_X_Size=0"),
         "Screen_X_Size \"0\" is not between 1 and 1600"},
        {"width 1601", replace("Screen_X_Size=640", "Screen_X_Size=1601"),
         "Screen_X_Size \"1601\" is not between 1 and 1600"},
        {"width letters", replace("Screen_X_Size=640", "Screen_X_Size=abc"),
         "Screen_X_Size \"abc\" is not a number"},
        {"width a blank", replace("Screen_X_Size=640", "Screen_X_Size= "),
         "Screen_X_Size \" \" is not a number"},
        {"height 1201", replace("Screen_Y_Size=480", "Screen_Y_Size=1201"),
         "Screen_Y_Size \"1201\" is not between 1 and 1200"},
        {"negative height", replace("Screen_Y_Size=480", "Screen_Y_Size=-480"),
         "Screen_Y_Size \"-480\" is not between 1 and 1200"},
        {"setting beyond 32 bits", replace("Shadows=1", "Shadows=99999999999"),
         "Shadows \"99999999999\" is beyond 32 bits"},
        {"setting below 32 bits", replace("Radiosity=0", "Radiosity=-2147483649"),
         "Radiosity \"-2147483649\" is beyond 32 bits"},
        {"scene name of 256", replace("=demo", "=" + std::string(256, 's')),
         "ActSceneName \"" + s40 + "...\" is longer than 255 characters"},
        {"date of 256", replace("Date=2003-21-06", "Date=" + std::string(256, '1')),
         "Date \"" + std::string(40, '1') + "...\" is longer than 255 characters"},
        {"total NaN", replace("AllFrameTime=10000", "AllFrameTime=nan"),
         "AllFrameTime \"nan\" is not a number"},
        {"total 0", replace("AllFrameTime=10000", "AllFrameTime=0"),
         "AllFrameTime \"0\" is not above 0"},
        {"total too short for the frames",
         test::Replaced(WriteLog(shortFrames), "AllFrameTime=10000", "AllFrameTime=" + k1em30),
         "AllFrameTime \"" + k1em30 + "\" gives a score above 2147483647"},
        {"negative present time", replace("AllVGATime=500", "AllVGATime=-500"),
         "AllVGATime \"-500\" is below 0"},
        {"shortest frame inf", replace("MinFrameTime=9", "MinFrameTime=inf"),
         "MinFrameTime \"inf\" is not a number"},
        {"shortest frame beyond a float",
         replace("MinFrameTime=9", "MinFrameTime=" + kBeyondAFloat),
         "MinFrameTime \"" + kBeyondAFloat + "\" is too large"},
        {"negative stage time", replace("ClearBuffer=100", "ClearBuffer=-1"),
         "ClearBuffer \"-1\" is below 0"},
        {"sub-stage time NaN",
         replace("[detailed Results]\r\n", "[detailed Results]\r\nInitVariables=nan\r\n"),
         "InitVariables \"nan\" is not a number"},
        {"largest frame", replace("640\r\nScreen_Y_Size=480", "1600\r\nScreen_Y_Size=1200"), ""},
        {"smallest frame", replace("640\r\nScreen_Y_Size=480", "1\r\nScreen_Y_Size=1"), ""},
        {"scene name of 255", replace("=demo", "=" + std::string(255, 's')), ""},
        {"stage time 0", replace("ClearBuffer=100", "ClearBuffer=0"), ""},
        {"setting at the 32-bit limit", replace("Radiosity=0", "Radiosity=-2147483648"), ""},
    };
    const std::string path = folder.Path() + "/data/log.llf";
    for (const Case& c : cases) {
        // Cleared for each case, so that the first message below belongs to this log.
        prompts.messages.clear();
        folder.WriteHostFile("data/log.llf", c.text);
        CYourSystem your(nullptr);
        const bool read = your.ReadData();
        EXPECT_EQ(read, c.reason.empty()) << c.name;
        // With no message the text is empty. A taken log must match that, so an unexpected message
        // fails the case even if the read succeeds.
        const std::string box = prompts.messages.empty() ? "" : prompts.messages[0];
        EXPECT_EQ(box, c.reason.empty() ? "" : "Couldn't read: " + path + " (" + c.reason + ") !")
            << c.name;
    }
}

// Each value is read whole, by its kind: a whole number is digits, a time a
// decimal number, either with a sign and with blanks around it. Anything
// else refuses the log by the key, or a frame time by its line, with the
// value as written, and the database stays as it was; so does a total far
// below the frame times it stands for, or below the stage lines cut from the
// same sums, named with their sum.
TEST(LogReader, ValuesNotWrittenWholeRefuseTheLog) {
    TempFolder folder;
    // With 20 frames, the total, the sum of the timeline and the sum of the stages are all 400 ms.
    // Lowering the total by 1 is therefore enough to put it below its stage lines.
    const std::string good = LogOf20MsFrames(20);
    auto replace = [&good](const std::string& from, const std::string& to) {
        return test::Replaced(good, from, to);
    };
    // Lines of the log, each with a value that is not written whole.
    const std::pair<std::string, std::string> notWhole[] = {
        {"Screen_X_Size=640", "1e3"},   {"Screen_X_Size=640", "12abc"},
        {"Screen_X_Size=640", "640x"},  {"Screen_X_Size=640", "640.0"},
        {"Screen_Y_Size=480", "1e309"}, {"Screen_Bitdepth=32", "abc"},
        {"Shadows=1", "0x1"},           {"Radiosity=0", "--1"},
        {"FramesRendered=20", "1e309"}, {"FramesRendered=20", "20abc"},
        {"MinFrameTime=9", "abc"},      {"MaxFrameTime=20", "abc"},
        {"AllVGATime=500", "abc"},      {"RenderingPass1=300", "abc"},
        {"ClearBuffer=100", "1e2"},     {"AllFrameTime=400", "12abc"},
        {"AllFrameTime=400", "0x190"},  {"AllFrameTime=400", "inf"},
        {"AllFrameTime=400", "400,5"},  {"AllFrameTime=400", "  "},
    };
    std::vector<test::RefusedLog> cases;
    // Each line is split at its equals sign and gets the bad value: "Shadows=1" with "0x1" becomes
    // "Shadows=0x1", refused as Shadows "0x1". A value such as 1e309 is refused for its letter, so
    // the reason is that it is not a number, and not that it is out of range.
    for (const auto& [line, value] : notWhole) {
        const std::string key = line.substr(0, line.find('='));
        cases.push_back({key + "=" + value, replace(line, key + "=" + value),
                         key + " \"" + value + "\" is not a number"});
    }
    for (const std::string frameTime : {"12abc", "2e1", "20.0.0", "20 .00", "."}) {
        cases.push_back({"frame time " + frameTime, WithFrameTime(good, 5, frameTime),
                         "frame time \"" + frameTime + "\" in line 44 is not a number"});
    }
    // A total is far below the timeline when it stays under a quarter of the sum even after the
    // rounding is added. For 1 ms against 400 ms that is 1 + 1 + 0.15 × 20 = 5, under 100. For the
    // long run it is 24248 + 1 + 750 = 24999, just under 25000; its stages add up to only 400 ms,
    // so the stage check plays no part there.
    const test::RefusedLog others[] = {
        {"sub-stage time with a unit",
         replace("[detailed Results]\r\n", "[detailed Results]\r\nInitVariables=5ms\r\n"),
         "InitVariables \"5ms\" is not a number"},
        {"total far below the timeline", replace("AllFrameTime=400", "AllFrameTime=1"),
         "AllFrameTime \"1\" is far below the 400.00 ms the timeline's frame times add up to"},
        {"total below its stage lines", replace("AllFrameTime=400", "AllFrameTime=399"),
         "AllFrameTime \"399\" is below the 400 ms its stage lines add up to"},
        // 24,248 ms + 1 ms + 0.15 ms a frame of rounding: under a quarter.
        {"long run's total under a quarter of its timeline",
         test::Replaced(LogOf20MsFrames(5000), "AllFrameTime=100000", "AllFrameTime=24248"),
         "AllFrameTime \"24248\" is far below the 100000.00 ms the timeline's frame times add "
         "up to"},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    test::FakeProbe probe;
    test::ExpectRefusedLeavingTheDatabase(folder, probe, cases);
}

// What is read whole at the edges: blanks and line ends around a value, a
// decimal without decimals, and a total that lies above the timeline's sum
// (a run longer than its timeline times frames the timeline leaves out) or
// below it by what a frame spends outside its timed stage blocks.
TEST(LogReader, ValuesWrittenWholeAreTaken) {
    const std::string good = LogOf20MsFrames(20);
    auto replace = [&good](const std::string& from, const std::string& to) {
        return test::Replaced(good, from, to);
    };
    std::string lfOnly = good;
    // Erasing one character at the pair removes the CR and leaves the LF. Each round leaves one
    // pair fewer, so the loop ends when none is left.
    for (size_t pos; (pos = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(pos, 1);
    // The lambda holds its own log of 5000 frames, built once and copied for each total. Its frame
    // times add up to 100000 ms.
    auto longTotal = [log = LogOf20MsFrames(5000)](const std::string& total) {
        return test::Replaced(log, "AllFrameTime=100000", "AllFrameTime=" + total);
    };
    using Read = float (*)(const CYourSystem&);
    const Read total = [](const CYourSystem& y) { return y.AllFrameTime; };
    // Index 4 is the frame that WithFrameTime counts as number 5.
    const Read fifthFrame = [](const CYourSystem& y) { return y.FrameTimes[4]; };
    // The rate comes from the total and FramesRendered and not from the timeline: 120000 ms / 5000
    // frames is 24 ms a frame, or 41.67 FPS, although each listed frame took 20 ms. A total of
    // 99000 lies 1000 ms below the sum, more than the 751 ms of rounding, and is still taken.
    // 24249 + 751 is exactly 25000, a quarter of the sum, so it is the lowest whole total that
    // passes.
    const struct {
        const char* name;
        std::string text;
        Read read;
        float expected;
    } cases[] = {
        {"blanks around the total", replace("AllFrameTime=400", "AllFrameTime= 400 "), total, 400},
        {"total with decimals", replace("AllFrameTime=400", "AllFrameTime=400.75"), total, 400.75f},
        {"LF line ends", lfOnly, total, 400},
        {"tab after a stage time", replace("Pass1=300", "Pass1=300\t"),
         [](const CYourSystem& y) { return y.RenderingPass1; }, 300},
        {"plus sign on a present time", replace("AllVGATime=500", "AllVGATime=+500"),
         [](const CYourSystem& y) { return y.AllVGATime; }, 500},
        {"blanks around a frame time", WithFrameTime(good, 5, "  12.05 "), fifthFrame, 12.05f},
        {"frame time without decimals", WithFrameTime(good, 5, "12"), fifthFrame, 12},
        {"frame time with one decimal", WithFrameTime(good, 5, "12.5"), fifthFrame, 12.5f},
        {"frame time ending in its point", WithFrameTime(good, 5, "12."), fifthFrame, 12},
        {"6,000 frames timed, 5,000 in the timeline", longTotal("120000"),
         [](const CYourSystem& y) { return y.AvgFPS; }, 1000.0f / 24.0f},
        {"total below the sum by more than the rounding", longTotal("99000"), total, 99000},
        {"total a quarter of the sum, rounding aside", longTotal("24249"), total, 24249},
    };
    for (const auto& c : cases) {
        CYourSystem your(nullptr);
        // A refusal is caught and recorded here, so that the cases after it still run.
        try {
            your.ParseLog(c.text);
        } catch (const LogFormatError& e) {
            ADD_FAILURE() << c.name << ": " << e.Reason();
            continue;
        }
        // 1000 / 24 has no exact float value, so the comparison allows for the last bits.
        EXPECT_FLOAT_EQ(c.read(your), c.expected) << c.name;
    }
}

// Without one of the lines the score is made of, the record would keep a
// default no run gives (a frame size of -1 and a score of 0 or below), so the
// log is refused by the line's key. The other lines may be missing: their
// defaults are values a run can have.
TEST(LogReader, ALogWithoutALineOfTheScoreIsRefused) {
    LogValues run;
    run.timeline.assign(20, 2000);
    const std::string good = WriteLog(run);
    // With both sizes missing the width is named, so the keys are checked in a fixed order. A
    // misspelt section name has the same effect as missing lines: its keys are ignored, and the
    // width is the first one found to be absent.
    const struct {
        std::string text;
        std::string reason;
    } refused[] = {
        {WithoutLine(good, "Screen_X_Size="), "Screen_X_Size is missing"},
        {WithoutLine(good, "Screen_Y_Size="), "Screen_Y_Size is missing"},
        {WithoutLine(WithoutLine(good, "Screen_Y_Size="), "Screen_X_Size="),
         "Screen_X_Size is missing"},
        {WithoutLine(good, "AllFrameTime="), "AllFrameTime is missing"},
        {WithoutLine(good, "FramesRendered="), "FramesRendered is missing"},
        {test::Replaced(good, "[Settings]", "[Setting]"), "Screen_X_Size is missing"},
    };
    for (const auto& c : refused) EXPECT_EQ(ParseFailure(c.text), c.reason) << c.reason;

    for (const char* optional :
         {"Date=", "Screen_Bitdepth=", "Shadows=", "ActSceneName=", "MinFrameTime=",
          "MaxFrameTime=", "AllVGATime=", "ClearBuffer=", "PaintVolumetric="}) {
        // A new object for each key, so that a value from the log before can't stand in for the
        // missing line.
        CYourSystem your(nullptr);
        EXPECT_NO_THROW(your.ParseLog(WithoutLine(good, optional))) << optional;
        // 20 frames in 10000 ms are 2 FPS, and 640 × 480 × 2 / 1000 = 614.4 is rounded down. The
        // missing line must not change the score.
        EXPECT_EQ(your.Glintpoints, 614) << optional;  // 640 × 480 at 2 FPS
    }
}

TEST(LogReader, ScoreFollowsTheFrameRate) {
    struct Case {
        int width, height;
        uint32_t allFrameTime;
        size_t frames;
        int32_t score;
    };
    // The score is width × height × FPS / 1000, rounded to the nearest whole number. For the third
    // case, 100 frames in 3000 ms are 33.33 FPS, and 512 × 384 × 33.33 / 1000 is about 6553.6. The
    // last case has a total of only 7 ms, to try a very high rate.
    const Case cases[] = {
        {640, 480, 10000, 250, 7680},       // 25 FPS
        {1600, 1200, 100000, 1000, 19200},  // 10 FPS
        {512, 384, 3000, 100, 6554},        // 33.33 FPS: 6553.6 rounds up
        {800, 600, 7, 10, 685714},          // 1428.57 FPS
    };
    for (const Case& c : cases) {
        LogValues run;
        run.width = c.width;
        run.height = c.height;
        run.allFrameTime = c.allFrameTime;
        // The default stage times, among them 100 ms for ClearBuffer, would exceed the total of 7
        // ms in the last case and have that log refused.
        run.stages.fill(0);
        // Frame times that add up to the total, as a run's do.
        run.timeline.assign(c.frames, c.allFrameTime * 100 / static_cast<uint32_t>(c.frames));
        CYourSystem your = Parse(WriteLog(run));
        EXPECT_EQ(your.Glintpoints, c.score) << c.width;
    }
}

TEST(LogReader, MutatedLogsAreReadSafely) {
    LogValues run;
    run.timeline.assign(20, 1234);
    const std::string base = WriteLog(run);
    // The fixed seed gives the same changes in every run, so a failing round can be repeated.
    uint32_t seed = 99;
    auto next = [&seed] {
        // The product is meant to wrap around at 32 bits, which is well defined for an unsigned
        // type. The lowest bits of such a sequence repeat after a few steps, the last one every
        // second step, so the shift drops eight of them.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 500; ++round) {
        std::string text = base;
        // The right side of an assignment is evaluated first since C++17, so the first number
        // gives the new byte and the second its place. Up to three bytes change in a round, fewer
        // if a place comes up twice or the new byte equals the old one.
        for (int k = 0; k < 3; ++k) text[next() % text.size()] = static_cast<char>(next());
        CYourSystem your(nullptr);
        bool read = true;
        // Many of the changed logs may be refused, and that is a valid outcome. Another exception
        // type isn't caught and fails the test.
        try {
            your.ParseLog(text);
        } catch (const LogFormatError&) {
            read = false;
        }
        if (read) {
            // Whatever was changed, a log that is taken must keep to the limit of 10000 frames.
            EXPECT_LE(your.FramesRendered, 10000);
        }
    }
}

}  // namespace
}  // namespace browser
