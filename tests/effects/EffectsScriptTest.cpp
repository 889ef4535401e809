// The demo effects script: its records, the per-frame timelines built from
// them, and a script file read from the working folder, damaged ones too.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EffectsScript.h"
#include "EngineGlobals.h"
#include "ErrorHandler.h"
#include "TempFolder.h"
#include "raymoveprimitive.h"

namespace {

// One record: 29 text columns, ";" and CR LF.
std::string Rec(const std::string& text) {
    // Longer text is cut and shorter text filled with blanks, so a record is 32 bytes whatever the
    // text. The reader finds records by that size, and one of another length would shift all that
    // follow it.
    std::string record = text.substr(0, 29);
    record.resize(29, ' ');
    return record + ";\r\n";
}

// The start is at column 5, the type at 15, the duration at 18, the parameter at 22 and the step
// at 26. Effect("eff1", 10, 1, 4, 0, '2') gives "eff1 00010     01 004 000 2". A value with more
// digits than its field would push the later columns out of place.
std::string Effect(const char* list, int start, int type, int duration, int param, char step) {
    char text[40];
    std::snprintf(text, sizeof text, "%s %05d     %02d %03d %03d %c", list, start, type, duration,
                  param, step);
    return text;
}

// The sign is at column 11 and the picture number at 12; type and duration stand at 15 and 18 as
// in an effect record.
std::string Picture(const char* list, int start, char sign, int number, int type, int duration) {
    char text[40];
    std::snprintf(text, sizeof text, "%s %05d %c%02d %02d %03d", list, start, sign, number, type,
                  duration);
    return text;
}

// Without the closing record a test can put "end" elsewhere or leave it out.
std::string Script(const std::vector<std::string>& lines, bool withEnd = true) {
    std::string bytes;
    for (const auto& line : lines) bytes += Rec(line);
    return withEnd ? bytes + Rec("end") : bytes;
}

// The lists and timelines are large; each test builds its own on the heap.
struct Built {
    std::unique_ptr<EffectRecordLists> lists = std::make_unique<EffectRecordLists>();
    std::unique_ptr<EffectTimelines> timelines = std::make_unique<EffectTimelines>();
};

// Applies the records without a file. The counters live outside the loop because each call takes
// its slot from them: one count for both picture lists, but one per effect list. The timelines are
// built once the lists are complete.
Built Build(const std::vector<std::string>& records) {
    Built b;
    int32_t pictureNumber = 0;
    std::array<int32_t, kEffectLists> effectNumber{};
    for (const auto& text : records) {
        ApplyEffectsRecord(ConfigRecord::FromText(Rec(text)), *b.lists, pictureNumber,
                           effectNumber);
    }
    BuildTimelines(*b.lists, *b.timelines);
    return b;
}

// Reads frames first to first + count - 1 with no range check, so the caller has to stay within
// the timeline.
std::vector<int32_t> Intensities(const Built& b, int list, int first, int count) {
    std::vector<int32_t> values;
    for (int f = first; f < first + count; ++f)
        values.push_back(b.timelines->eff[list].intensity[f]);
    return values;
}
std::vector<int32_t> Params(const Built& b, int list, int first, int count) {
    std::vector<int32_t> values;
    for (int f = first; f < first + count; ++f) values.push_back(b.timelines->eff[list].param[f]);
    return values;
}

TEST(EffectsScript, FadesStepByWholeDivisionsOfTheDuration) {
    const Built b = Build({Effect("eff1", 10, 1, 4, 0, '2'), Effect("eff2", 100, 1, 300, 0, '2'),
                           Effect("eff3", 500, 3, 4, 0, '2')});
    // The step is 256 / 4 = 64, taken off 255 once per frame, so the last of the four frames still
    // has 63.
    EXPECT_EQ(Intensities(b, 0, 10, 4), (std::vector<int32_t>{255, 191, 127, 63}));
    EXPECT_EQ(b.timelines->eff[0].code[10], 1);
    EXPECT_EQ(b.timelines->eff[0].code[14], 0) << "one past the duration";
    // 256 / 300 is 0: the fade never moves.
    EXPECT_EQ(Intensities(b, 1, 100, 1)[0], 255);
    EXPECT_EQ(Intensities(b, 1, 399, 1)[0], 255);
    // Type 3 fades in with code 2.
    EXPECT_EQ(b.timelines->eff[2].code[500], 2);
    // The fade in starts at 0 and ends at 192, one step short of full.
    EXPECT_EQ(Intensities(b, 2, 500, 4), (std::vector<int32_t>{0, 64, 128, 192}));
}

TEST(EffectsScript, RampsCodesAndParametersFollowTheType) {
    const Built b = Build({Effect("eff1", 0, 4, 8, 10, '4'), Effect("eff1", 20, 9, 3, 7, '1'),
                           Effect("eff2", 20, 9, 3, 7, '1'), Effect("eff3", 40, 16, 2, 200, '3'),
                           Effect("eff3", 50, 19, 1, 5, '2')});
    // The intensity climbs by 65,536 per frame and reaches 458,752 in the eighth.
    EXPECT_EQ(Intensities(b, 0, 0, 8), (std::vector<int32_t>{0, 65'536, 131'072, 196'608, 262'144,
                                                             327'680, 393'216, 458'752}));
    EXPECT_EQ(b.timelines->eff[0].code[0], 3);
    // The parameter moves per frame by the step digit less 2: '1' takes 1 off, '3' adds 1 and '4'
    // adds 2. From type 3 on, the code is the type less 1, so type 4 is stored as 3.
    EXPECT_EQ(Params(b, 0, 0, 3), (std::vector<int32_t>{10, 12, 14})) << "step '4' adds 2";
    // Type 9: eff1 walks the parameter, the other lists multiply it.
    EXPECT_EQ(b.timelines->eff[0].code[20], 8);
    EXPECT_EQ(Params(b, 0, 20, 3), (std::vector<int32_t>{7, 6, 5}));
    // Here the step digit has no effect: the values are 7 * 1, 7 * 2 and 7 * 3.
    EXPECT_EQ(Params(b, 1, 20, 3), (std::vector<int32_t>{7, 14, 21}));
    EXPECT_EQ(b.timelines->eff[2].code[40], 15);
    EXPECT_EQ(Params(b, 2, 40, 2), (std::vector<int32_t>{200, 201}));
    EXPECT_EQ(b.timelines->eff[2].code[50], 18);
}

TEST(EffectsScript, SwitchTypesKeepTheIntensityAndLaterRecordsWin) {
    // The fade covers frames 0 to 3. The second record then replaces code and parameter in frames
    // 1 and 2, and the third does so in frame 3. The intensities of the fade remain under both.
    const Built b = Build({Effect("eff1", 0, 1, 4, 0, '2'), Effect("eff1", 1, 12, 2, 9, '4'),
                           Effect("eff1", 3, 13, 1, 4, '3'), Effect("eff2", 0, 20, 5, 1, '2'),
                           Effect("eff2", 0, 1, 0, 1, '2'), Effect("eff3", 0, 0, 5, 1, '2')});
    EXPECT_EQ(b.timelines->eff[0].code[1], 11);
    EXPECT_EQ(b.timelines->eff[0].intensity[1], 191) << "type 12 writes no intensity";
    EXPECT_EQ(Params(b, 0, 1, 2), (std::vector<int32_t>{9, 9})) << "no step for the switches";
    EXPECT_EQ(b.timelines->eff[0].code[3], 12);
    // Unknown types, type 0 and a duration of 0 write nothing.
    for (int list : {1, 2}) {
        for (int f = 0; f < 6; ++f) EXPECT_EQ(b.timelines->eff[list].code[f], 0) << list << f;
    }
}

TEST(EffectsScript, PictureListsShareOneRecordNumber) {
    // The three records take numbers 0, 1 and 2 whichever list they name. So pic1 fills its slots
    // 0 and 2, pic2 fills slot 1, and the slots between stay empty. Code that walks a list must
    // step over such gaps, not stop at them.
    const Built b = Build({Picture("pic1", 5, ' ', 26, 2, 4), Picture("pic2", 7, '-', 5, 3, 4),
                           Picture("PIC1", 30, 'x', 3, 7, 2)});
    EXPECT_EQ(b.lists->pic[0].start[0], 5);
    EXPECT_EQ(b.lists->pic[1].start[0], 0) << "pic2's first slot stays empty";
    EXPECT_EQ(b.lists->pic[1].start[1], 7);
    EXPECT_EQ(b.lists->pic[0].start[2], 30) << "letter case does not matter";
    const PictureTimeline& pic1 = b.timelines->pic[0];
    const PictureTimeline& pic2 = b.timelines->pic[1];
    EXPECT_EQ(pic1.picture[5], 26);
    EXPECT_EQ(pic1.type[5], 2);
    // Four frames make a step of 256 / 4 = 64. The checks take the first, second and last frame:
    // 5, 6 and 8 for pic1, and 7, 8 and 10 for pic2.
    EXPECT_EQ((std::vector<int32_t>{pic1.ramp[5], pic1.ramp[6], pic1.ramp[8]}),
              (std::vector<int32_t>{255, 191, 63}))
        << "a positive number falls from 255";
    EXPECT_EQ(pic2.picture[7], 5) << "the timeline holds the number without its sign";
    EXPECT_EQ((std::vector<int32_t>{pic2.ramp[7], pic2.ramp[8], pic2.ramp[10]}),
              (std::vector<int32_t>{0, 64, 192}))
        << "a negative number rises from 0";
    EXPECT_EQ(pic1.picture[30], 3);
    EXPECT_EQ(pic1.ramp[30], 0) << "any sign character but a blank makes it negative";
    // The first picture ended with frame 8, and picture 0 means that none is shown.
    EXPECT_EQ(pic1.picture[11], 0);
}

TEST(EffectsScript, TimelinesStopAtTheLastFrameAndListsAtTheirSize) {
    // From 9,998 the frames 9,998 and 9,999 fit and two are cut. The record at 99,999 loses its
    // four frames, which makes the 2 + 4 expected below. A start is not taken modulo the length
    // when the timelines are built.
    std::vector<std::string> records = {Effect("eff1", 9'998, 1, 4, 0, '2'),
                                        Effect("eff2", 99'999, 1, 4, 0, '2')};
    // Record i lights frame i alone, so the codes show which records were kept: the one in the
    // last slot is there, and the first of the three beyond it is not.
    for (int i = 0; i < kEffectListSlots + 3; ++i)
        records.push_back(Effect("eff3", i, 2, 1, 0, '2'));
    const Built b = Build(records);
    EXPECT_EQ(b.timelines->eff[0].intensity[9'999], 191);
    EXPECT_EQ(b.timelines->eff[0].code[0], 0) << "nothing wraps to the start";
    EXPECT_EQ(b.timelines->cutFrames, 2 + 4);
    EXPECT_EQ(b.lists->droppedRecords, 3);
    EXPECT_EQ(b.timelines->eff[2].code[kEffectListSlots - 1], 2);
    EXPECT_EQ(b.timelines->eff[2].code[kEffectListSlots], 0);
}

TEST(EffectsScript, EntriesAreTakenModuloTheTimelineLength) {
    const Built b = Build({Effect("eff2", 42, 5, 1, 3, '2'), Picture("pic2", 42, ' ', 9, 1, 1)});
    // The timeline has 10,000 frames, so 10,042 and 20,042 both read frame 42.
    EXPECT_EQ(EffectAt(*b.timelines, EffectList::Eff2, 10'042).code, 4);
    EXPECT_EQ(EffectAt(*b.timelines, EffectList::Eff2, 42).param, 3);
    EXPECT_EQ(EffectAt(*b.timelines, EffectList::Eff1, 42).code, 0);
    EXPECT_EQ(PictureAt(*b.timelines, PictureList::Pic2, 20'042).picture, 9);
    // A list number outside the enumeration gives an empty entry and reads no memory beyond the
    // lists.
    EXPECT_EQ(EffectAt(*b.timelines, static_cast<EffectList>(7), 42).code, 0);
}

class EffectsScriptFile : public ::testing::Test {
  protected:
    // The script is read into global records and timelines, and the scene motion holds pointers
    // into those timelines. All three are reset so that the next test starts without effects.
    ~EffectsScriptFile() override {
        ResetMotionState();
        EffectRecords = EffectRecordLists{};
        ClearTimelines(Timelines);
    }
    TempFolder folder_;
};

TEST_F(EffectsScriptFile, WithoutAScriptNothingRuns) {
    ReadEffectsScript();
    BuildEffectTimelines();
    for (int l = 0; l < kEffectLists; ++l) {
        // The braces make a zero-filled array of the same type, so one comparison covers the whole
        // timeline.
        EXPECT_EQ(Timelines.eff[l].code, decltype(Timelines.eff[l].code){}) << l;
    }
    EXPECT_EQ(Timelines.pic[0].picture, decltype(Timelines.pic[0].picture){});
}

TEST_F(EffectsScriptFile, TheWorkingFolderScriptComesBeforeTheDemoScenes) {
    folder_.WriteHostFile("scn/demo/demo.tbx", Script({Effect("eff1", 0, 1, 1, 0, '2')}));
    ReadEffectsScript();
    BuildEffectTimelines();
    EXPECT_EQ(Timelines.eff[0].code[0], 1) << "the demo scene's script without effects.cfg";

    // The demo scene's script is still in place here, so code 14 shows which of the two was
    // chosen. The second read also replaces what the first one stored.
    folder_.WriteHostFile("effects.cfg", Script({Effect("eff1", 0, 15, 1, 30, '2')}));
    ReadEffectsScript();
    BuildEffectTimelines();
    EXPECT_EQ(Timelines.eff[0].code[0], 14);
    // The camera shake of the scene motion reads the same timelines.
    ASSERT_NE(Motion.EffectCode[0], nullptr);
    EXPECT_EQ(Motion.EffectCode[0][0], 14);
    EXPECT_EQ(Motion.EffectParam[0][0], 30);
}

TEST_F(EffectsScriptFile, ReadingStopsAtEndOrAtTheEndOfTheFile) {
    // The comment record takes no slot, so eff1 lands in slot 0. The "end" sits in the middle, and
    // the eff2 record behind it must not be read.
    folder_.WriteHostFile("effects.cfg", Script({"; a comment", Effect("eff1", 0, 1, 1, 0, '2'),
                                                 "end", Effect("eff2", 0, 1, 1, 0, '2')},
                                                false));
    ASSERT_TRUE(ReadEffectsScriptFile("effects.cfg", EffectRecords));
    EXPECT_EQ(EffectRecords.eff[0].duration[0], 1);
    EXPECT_EQ(EffectRecords.eff[1].duration[0], 0) << "after end";

    // No "end", and a last piece shorter than a record.
    folder_.WriteHostFile("effects.cfg",
                          Script({Effect("eff2", 3, 1, 2, 0, '2')}, false) + "eff3 00000  ");
    // The file ends in a piece of 12 bytes, which is too short for a record and is left out
    // without making the read fail.
    ASSERT_TRUE(ReadEffectsScriptFile("effects.cfg", EffectRecords));
    EXPECT_EQ(EffectRecords.eff[1].start[0], 3);
    EXPECT_EQ(EffectRecords.eff[2].duration[0], 0);
    // The lists are cleared even when the file cannot be opened, so the records of the read before
    // do not stay in use.
    EXPECT_FALSE(ReadEffectsScriptFile("missing.cfg", EffectRecords));
    EXPECT_EQ(EffectRecords.eff[1].start[0], 0) << "a missing file leaves no records";
}

// A byte-order mark that an editor put at the start of the script would shift
// every 32-byte record by three columns.
TEST_F(EffectsScriptFile, AByteOrderMarkAtTheStartIsSkipped) {
    // The mark is 3 bytes long and is skipped before the first record is cut, so the fields come
    // out as written and no record counts as unusable.
    folder_.WriteHostFile("effects.cfg",
                          "\xEF\xBB\xBF" + Script({Effect("eff1", 12, 1, 4, 0, '2'),
                                                   Picture("pic1", 30, ' ', 5, 2, 8)}));
    ASSERT_TRUE(ReadEffectsScriptFile("effects.cfg", EffectRecords));
    EXPECT_EQ(EffectRecords.eff[0].start[0], 12);
    EXPECT_EQ(EffectRecords.eff[0].duration[0], 4);
    EXPECT_EQ(EffectRecords.pic[0].start[0], 30);
    EXPECT_EQ(EffectRecords.pic[0].picture[0], 5);
    EXPECT_EQ(EffectRecords.unusableRecords, 0);
    EXPECT_FALSE(folder_.HostExists("error.log"));
}

TEST_F(EffectsScriptFile, DamagedScriptsBuildWithoutHarm) {
    // Records of random bytes that start with a list's name and a digit at
    // the start of every number: every field takes whatever the bytes give.
    std::mt19937 random(7);
    const char* keys[] = {"eff1", "eff2", "eff3", "pic1", "pic2"};
    std::string bytes;
    // The 2,000 records are spread evenly, 400 to a key, which is more than the lists can hold;
    // the dropped count and the message in error.log follow from that.
    for (int i = 0; i < 2'000; ++i) {
        std::string record(32, '\0');
        for (char& c : record) c = static_cast<char>(random() & 0xFF);
        record.replace(0, 4, keys[i % 5]);
        // These are the first columns of start, picture number, type, duration and parameter. With
        // a digit there the record is not turned away as unusable, while the columns after it stay
        // random.
        for (size_t column : {5, 12, 15, 18, 22}) record[column] = static_cast<char>('0' + i % 10);
        bytes += record;
    }
    folder_.WriteHostFile("effects.cfg", bytes);
    ReadEffectsScript();
    BuildEffectTimelines();
    EXPECT_GT(EffectRecords.droppedRecords, 0);
    EXPECT_NE(folder_.ReadHostFile("error.log").find("Effects script"), std::string::npos);
}

// A record with a number whose first column holds no digit (a blank, a
// letter, a sign, a byte above 127) is not used: it takes no slot, as if it
// were missing, and the file says so once, in error.log and on standard
// error, quoting the first such number as written.
TEST_F(EffectsScriptFile, ARecordWithANumberThatIsNoNumberIsNotUsed) {
    // Each case has a name, a record with one bad number and the words the message must quote. The
    // record without a parameter is filled with blanks by Rec, hence the three blanks quoted. The
    // full-width digit takes three bytes and fills the start field together with "01"; the literal
    // is split there because a hex escape would swallow the digits that follow.
    const struct {
        const char* name;
        std::string record;
        const char* said;
    } cases[] = {
        {"start with a blank", "eff1  0100     01 032 000 2", "eff1 start \" 0100\""},
        {"type with a letter", "eff2 00100     x1 032 000 2", "eff2 type \"x1\""},
        {"duration with a sign", "eff3 00100     01 +32 000 2", "eff3 duration \"+32\""},
        {"no parameter", "eff1 00100     12 032", "eff1 parameter \"   \""},
        {"picture number with a blank", "pic2 00100 - 5 02 064", "pic2 picture \" 5\""},
        {"start with a full-width digit",
         "pic1 \xEF\xBC\x91"
         "01 -09 02 064",
         "pic1 start \"\xEF\xBC\x91"
         "01\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is compared as a whole below, so the text of the case before must be gone.
        // Removing a file that is not there is no error.
        std::filesystem::remove(folder_.HostPath("error.log"));
        const std::string list(c.record.substr(0, 4));
        // The good record names the same list as the bad one but starts at frame 7. It stands
        // between two copies of the bad record, so a slot taken by either would show, and the
        // count in the message is 2.
        const std::string good = list[0] == 'p' ? Picture(list.c_str(), 7, ' ', 9, 1, 4)
                                                : Effect(list.c_str(), 7, 1, 4, 0, '2');
        folder_.WriteHostFile("effects.cfg", Script({c.record, good, c.record}));
        ::testing::internal::CaptureStderr();
        // The capture has to be running before the read and ends when the text is fetched. The
        // read succeeds although records were left out.
        ASSERT_TRUE(ReadEffectsScriptFile("effects.cfg", EffectRecords));
        const std::string terminal = ::testing::internal::GetCapturedStderr();
        const std::string said =
            std::string("Effects script effects.cfg: ") + c.said +
            " is not usable, the record is not used; 2 records not used in all";
        // The log puts a blank before and after the line break, while standard error gets the
        // plain line.
        EXPECT_EQ(folder_.ReadHostFile("error.log"), said + " \n ");
        EXPECT_EQ(terminal, said + "\n");
        // The good record takes the first slot; nothing else is stored.
        BuildTimelines(EffectRecords, Timelines);
        // The digit in the list's name gives its index: "eff1" is 0 and "pic2" is 1.
        const int l = list[3] - '1';
        if (list[0] == 'p') {
            EXPECT_EQ(EffectRecords.pic[l].start[0], 7);
            EXPECT_EQ(EffectRecords.pic[l].duration[1], 0);
            EXPECT_EQ(Timelines.pic[l].picture[7], 9);
            EXPECT_EQ(Timelines.pic[l].picture[100], 0);
        } else {
            EXPECT_EQ(EffectRecords.eff[l].start[0], 7);
            // Slot 1 is empty, so the bad record after the good one took no slot either. Frame
            // 100, which five of the six bad records name as their start, stays empty as well.
            EXPECT_EQ(EffectRecords.eff[l].duration[1], 0);
            EXPECT_EQ(Timelines.eff[l].code[7], 1);
            EXPECT_EQ(Timelines.eff[l].code[100], 0);
        }
    }
    // One such record is said without a count.
    std::filesystem::remove(folder_.HostPath("error.log"));
    folder_.WriteHostFile("effects.cfg", Script({"eff1 x0010     01 032 000 2"}));
    // The only record is unusable, and the read still returns true: the result tells whether the
    // file could be read, not whether it held anything of use.
    ASSERT_TRUE(ReadEffectsScriptFile("effects.cfg", EffectRecords));
    EXPECT_EQ(folder_.ReadHostFile("error.log"),
              "Effects script effects.cfg: eff1 start \"x0010\" is not usable, the record is not "
              "used \n ");
}

}  // namespace
