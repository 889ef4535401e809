// The main dialog's non-visual part: start-up with and without a log, the
// same run twice, the commands.

#include <gtest/gtest.h>

#include "BrowserSession.h"
#include "BrowserTestSupport.h"
#include "TempFolder.h"

namespace browser {
namespace {

using test::FakeProbe;
using test::LogValues;
using test::RecordingPrompts;

// Runs the session against a temporary folder, a fake processor probe and recorded prompts, and
// checks what reaches the database, the messages and the selected pair. A test first writes its
// log and database files, then starts the session, which analyses the machine, loads the database
// and adds the run of the log. OnExit saves the database, so a later session or a plain CDatabase
// in the same folder sees the result. The prompts object is never handed to the session yet
// collects its messages, so it has to exist before Start. This helper answers only the vendor
// leaf, enough to recognise the analysed machine.
FakeProbe Machine() {
    FakeProbe p;
    p.Set(0, {1, 0x746E6543, 0x736C7561, 0x48727561});  // "CentaurHauls"
    return p;
}

TEST(Session, StartedWithoutALogOnlyLoadsAndSaves) {
    TempFolder folder;
    RecordingPrompts prompts;
    FakeProbe probe = Machine();
    CBrowserSession session(&probe);
    session.Start();
    EXPECT_FALSE(session.m_bYourData);
    EXPECT_EQ(session.ScoreText(), "0");
    EXPECT_EQ(session.RefScore(), 0);
    // Without a run there is nothing to comment on, so the dialog must not appear.
    EXPECT_TRUE(prompts.commentsAsked.empty());
    EXPECT_EQ(prompts.messages.size(), 2u);  // no database, no log
    EXPECT_EQ(session.m_BaseEntry.Settings.Screen_X_Size, -1);
    EXPECT_FALSE(session.RemoveDuplicateEnabled());
    EXPECT_FALSE(session.ClearDatabaseEnabled());
    // Saving does not depend on a run: even the empty database is written, which the next check
    // confirms.
    EXPECT_TRUE(session.OnExit());
    EXPECT_TRUE(folder.HostExists("Data/Database.tdb"));
    EXPECT_EQ(session.YourSystem().SystemInfo.Vendor, "CentaurHauls");  // analysed anyway
}

TEST(Session, TheSameRunIsAddedOnceAndTheCommentIsAskedOnce) {
    TempFolder folder;
    RecordingPrompts prompts;
    // The values stay the same for both sessions, so the second start reads the very same log.
    LogValues run;
    run.depthOfField = 2;  // a hand-written configuration
    folder.WriteHostFile("data/log.llf", test::WriteLog(run));
    FakeProbe probe = Machine();
    {
        // The block ends this session before the next one starts, like closing and reopening the
        // program.
        CBrowserSession session(&probe);
        session.Start();
        ASSERT_TRUE(session.m_bYourData);
        ASSERT_EQ(prompts.commentsAsked.size(), 1u);
        EXPECT_EQ(prompts.commentsAsked[0], "Date: 2003-21-06");
        // The dialog is told that it is asking about a new result.
        EXPECT_TRUE(prompts.newResultFlags[0]);
        ASSERT_EQ(session.Database().Count(), 1);
        // A cancelled dialog still adds the result with the prefilled comment.
        EXPECT_EQ(session.Database().Entries()[0].Comment, "Date: 2003-21-06");
        EXPECT_TRUE(session.Database().Entries()[0].IsNew);
        EXPECT_EQ(session.ScoreText(), "7680");
        EXPECT_TRUE(session.ClearDatabaseEnabled());
        EXPECT_FALSE(session.RemoveDuplicateEnabled());
        // Without this save the second session would find no stored run and would add it again.
        EXPECT_TRUE(session.OnExit());
    }
    {
        FakeProbe other = Machine();
        other.memory = uint64_t{1} << 30;  // another machine record: still the same run
        CBrowserSession session(&other);
        session.Start();
        // 2^30 bytes are 1024 MB. The own record comes from the fresh analysis, not from the
        // stored entry of the same run.
        EXPECT_EQ(session.YourSystem().SystemInfo.MemoryMB, 1024);
        // The prompts object outlives both sessions, so 1 is the total: the second start asked
        // nothing.
        EXPECT_EQ(prompts.commentsAsked.size(), 1u);
        EXPECT_EQ(session.Database().Count(), 1);
    }
}

// A run with two depth-of-field passes keeps its 2 through the log, the
// database and a reload: it shows as on and is filtered apart from runs that
// had it off or at one pass.
TEST(Session, ASettingAboveOneIsStoredAndFilteredAsRead) {
    TempFolder folder;
    RecordingPrompts prompts;
    LogValues run;
    run.depthOfField = 2;
    folder.WriteHostFile("data/log.llf", test::WriteLog(run));
    FakeProbe probe = Machine();
    {
        CBrowserSession session(&probe);
        session.Start();
        ASSERT_EQ(session.Database().Count(), 1);
        EXPECT_EQ(session.YourSystem().Settings.DepthOfField, 2);
        EXPECT_TRUE(session.OnExit());
    }
    // A separate database object reads the saved file, so the value has really been through the
    // disk.
    CDatabase db;
    db.Load();
    ASSERT_EQ(db.Count(), 1);
    const CBenchEntry stored = db.Entries()[0];
    EXPECT_EQ(stored.Settings.DepthOfField, 2);
    // The filter is taken from the stored entry itself, so only the depth of field can make the
    // copies below fail.
    db.SetFilterSettings(stored.Settings);
    CBenchEntry other = stored;
    // 1 also counts as on, yet it must not match 2: the filter compares the stored number, not on
    // against off.
    for (int value : {0, 1, 3}) {
        other.Settings.DepthOfField = value;
        EXPECT_FALSE(db.MatchesFilter(other)) << value;
    }
    EXPECT_TRUE(db.MatchesFilter(stored));
}

// A log holding a value no run can write, or lacking the frame size, is said
// to be unreadable, with the line and value, and nothing of it reaches the
// database: no comment is asked and the file stays as it was.
TEST(Session, ALogWithImpossibleValuesLeavesTheDatabaseAlone) {
    TempFolder folder;
    LogValues run;
    run.timeline.assign(20, 2000);
    const std::string good = test::WriteLog(run);
    // Each replacement starts from the unchanged good log, so a case holds one wrong value and its
    // message can only come from that.
    auto replace = [&good](const std::string& from, const std::string& to) {
        return test::Replaced(good, from, to);
    };
    // Each case gives a name, the altered log and the expected message. 1e20 does not fit a 64-bit
    // integer, so the message has to quote the text as read. Long scene names are quoted by their
    // first 40 characters and "...", which keeps the message short even for a name of 5 MB.
    const std::vector<test::RefusedLog> cases = {
        {"NaN frame time", test::WithFrameTime(good, 17, "nan"),
         "frame time \"nan\" in line 56 is not a number"},
        {"infinite frame time", test::WithFrameTime(good, 17, "inf"),
         "frame time \"inf\" in line 56 is not a number"},
        {"negative frame time", test::WithFrameTime(good, 17, "-20.00"),
         "frame time \"-20.00\" in line 56 is not above 0"},
        {"width 1e20", replace("Screen_X_Size=640", "Screen_X_Size=100000000000000000000"),
         "Screen_X_Size \"100000000000000000000\" is not between 1 and 1600"},
        {"width 0", replace("Screen_X_Size=640", "Screen_X_Size=0"),
         "Screen_X_Size \"0\" is not between 1 and 1600"},
        {"no width", replace("Screen_X_Size=640\r\n", ""), "Screen_X_Size is missing"},
        {"no height", replace("Screen_Y_Size=480\r\n", ""), "Screen_Y_Size is missing"},
        {"300-character scene name", replace("=demo", "=" + std::string(300, 's')),
         "ActSceneName \"" + std::string(40, 's') + "...\" is longer than 255 characters"},
        {"5 MB scene name", replace("=demo", "=" + std::string(5 << 20, 's')),
         "ActSceneName \"" + std::string(40, 's') + "...\" is longer than 255 characters"},
    };
    FakeProbe probe = Machine();
    test::ExpectRefusedLeavingTheDatabase(folder, probe, cases);
}

TEST(Session, PairCommandsAndSelection) {
    TempFolder folder;
    RecordingPrompts prompts;
    folder.WriteHostFile("data/log.llf", test::WriteLog(LogValues()));
    const CBenchEntry a = test::SampleEntry(1), b = test::SampleEntry(2);
    // The stored file holds a twice on purpose. Loading keeps both, so the run from the log makes
    // the count 3 + 1 = 4.
    folder.WriteHostFile("data/Database.tdb", test::WriteVersionFile(15, {a, b, a}));
    folder.WriteHostFile("import.tdb", test::WriteVersionFile(15, {a, test::SampleEntry(3)}));
    FakeProbe probe = Machine();
    // The prompts keep only a pointer to this text, so it has to live until Start has asked for
    // the comment.
    const std::string typed = "my run";
    prompts.commentAnswer = &typed;
    CBrowserSession session(&probe);
    session.Start();
    ASSERT_EQ(session.Database().Count(), 4);
    EXPECT_EQ(session.Database().Entries()[3].Comment, "my run");
    // Start also sets the filter to the scene of the new run.
    EXPECT_EQ(session.Database().m_FilterSettings.ActSceneName, "demo");

    // An id is 8000 plus the index in the database, with the base first: 8001 is b and 8000 is a.
    session.OnSelectionChanged(8001, 8000);
    EXPECT_TRUE(session.m_BaseEntry == b);
    EXPECT_TRUE(session.m_RefEntry == a);
    EXPECT_EQ(session.RefScore(), a.Glintpoints);
    EXPECT_EQ(session.Pair().baseID, 8001);
    // 8100 would be entry 100 of 4, so it is refused with an exception.
    EXPECT_THROW(session.OnSelectionChanged(8001, 8100), CError);

    prompts.messages.clear();
    // The import file holds a, which is already present, and one unknown entry, so only one is
    // added and the count becomes 5.
    EXPECT_EQ(session.OnImportDatabase("import.tdb"), 1);
    EXPECT_EQ(prompts.messages.back(), "1 Entry(s) imported !");
    // This removes the second a that came with the database file, which brings the count from 5
    // back to 4.
    EXPECT_EQ(session.OnRemoveDuplicate(), 1);
    EXPECT_EQ(prompts.messages.back(), "1 Entry(s) removed !");
    EXPECT_EQ(session.Database().Count(), 4);

    // Refusing the question must leave all entries in place. Only the second call, answered with
    // yes, empties the database.
    prompts.yes = false;
    EXPECT_FALSE(session.OnClearDatabase());
    EXPECT_EQ(session.Database().Count(), 4);
    prompts.yes = true;
    EXPECT_TRUE(session.OnClearDatabase());
    EXPECT_EQ(session.Database().Count(), 0);
    EXPECT_EQ(prompts.questions.back(), "Are you sure ?");
    // The option is compared with case, so capitals are not accepted.
    EXPECT_TRUE(IsOpt1("-opt1"));
    EXPECT_FALSE(IsOpt1("-OPT1"));
}

}  // namespace
}  // namespace browser
