// Every configuration key lands in its own field: one record per key with a
// value that no field has by default (a multi-digit one no other key has,
// with digits that differ column by column and one more digit after the
// value's range), so a key read into a neighbour's field, at a shifted column
// or over a wrong width shows.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Config.h"
#include "EngineGlobals.h"
#include "TempFolder.h"

namespace {

using S = ConfigSettings;

// Builds one 32-byte record: 29 text columns, a semicolon and CR LF. Longer text would be cut at
// column 29, so the rows in the table have to stay within it.
std::string Rec(const std::string& text) {
    std::string record = text;
    record.resize(29, ' ');
    return record + ";\r\n";
}

// Turns one field into text, so that numbers, floats and strings can be compared in one table. The
// field is a template argument, which makes each instance a plain function that fits KeyRow::field
// without a capture.
template <auto Member>
std::string Field(const S& c) {
    using T = std::remove_cvref_t<decltype(c.*Member)>;
    if constexpr (std::is_same_v<T, std::string>) {
        return c.*Member;
    } else if constexpr (std::is_same_v<T, float>) {
        char text[32];
        // Six significant digits hide the rounding noise of a float: 456 hundredths show as 4.56
        // and 567 thousandths as 0.567.
        std::snprintf(text, sizeof text, "%.6g", static_cast<double>(c.*Member));
        return text;
    } else {
        return std::to_string(c.*Member);
    }
}

// The key bitmode32 sets four values at once, so they are compared as one text. The first letter
// gets shift 24 and the next ones 16, 8 and 0: "gbar" gives green 24, blue 16, alpha 8 and red 0,
// which differs from the default in each channel.
std::string Shifts(const S& c) {
    const ChannelShifts& s = c.bitmode32;
    return "a" + std::to_string(s.alpha) + " r" + std::to_string(s.red) + " g" +
           std::to_string(s.green) + " b" + std::to_string(s.blue);
}

// One key: the record as written in the file, the way to read its field, and the text that field
// must then have. The tests apply `field` of one row to settings changed by another to find values
// that landed in the wrong place.
struct KeyRow {
    const char* record;
    std::function<std::string(const S&)> field;
    const char* value;  // worked out by hand from the record's columns
};

// A one-digit value is '0' to '9', so those values repeat from key to key;
// none of 2, 3 and 5 to 9 is a default (gridsize's is 4), so each still shows
// in whatever field it lands.
const std::vector<KeyRow>& KeyRows() {
    // Built once and returned by reference, so a row has the same address in each call. Values
    // also have to stay inside the key's limits, or clamping would hide the columns that were
    // read: motionblur=01279 is read over four columns as 127, just under its maximum of 128, and
    // zoomfaktor's 246 lies between 50 and 400.
    static const std::vector<KeyRow> rows = {
        {"scrmode=3", Field<&S::scrmode>, "3"},
        {"framestep=1239", Field<&S::framestep>, "123"},
        {"framespeed=571", Field<&S::framespeed>, "57"},
        {"volumetric=5", Field<&S::volumetric>, "5"},
        {"volumirror=6", Field<&S::volumirror>, "6"},
        {"reflection=7", Field<&S::reflection>, "7"},
        {"shadows=8", Field<&S::shadows>, "8"},
        {"editor=9", Field<&S::editor>, "9"},
        {"showtimes=2", Field<&S::showtimes>, "2"},
        {"mousespeed=3", Field<&S::mousespeed>, "3"},
        {"showvolsphere=5", Field<&S::showvolsphere>, "5"},
        {"sizefactor=2", Field<&S::sizefactor>, "2"},
        {"alias=6", Field<&S::alias>, "6"},
        {"filtering=7", Field<&S::filtering>, "7"},
        {"screenhalf=8", Field<&S::screenhalf>, "8"},
        {"bspmode=9", Field<&S::bspmode>, "9"},
        {"bspdetail=2", Field<&S::bspdetail>, "2"},
        {"window=3", Field<&S::window>, "3"},
        {"testflag=5", Field<&S::testflag>, "5"},
        {"flushperframe=6", Field<&S::flushperframe>, "6"},
        {"splineaccuracy=7", Field<&S::splineaccuracy>, "7"},
        {"gridonly=8", Field<&S::gridonly>, "8"},
        {"steamtype=9", Field<&S::steamtype>, "9"},
        {"checkvisibles=2", Field<&S::checkvisibles>, "2"},
        {"checkpyramid=3", Field<&S::checkpyramid>, "3"},
        {"shadowbsp=5", Field<&S::shadowbsp>, "5"},
        {"checkpyramidsha=6", Field<&S::checkpyramidsha>, "6"},
        {"checkvertical=7", Field<&S::checkvertical>, "7"},
        {"depthoffield=8", Field<&S::depthoffield>, "8"},
        {"mirrorpremode=9", Field<&S::mirrorpremode>, "9"},
        {"interpolbetweenkeys=2", Field<&S::interpolbetweenkeys>, "2"},
        {"waitforblitend=3", Field<&S::waitforblitend>, "3"},
        {"bitmode32=gbar", Shifts, "a8 r0 g24 b16"},
        {"bitdepth=863", Field<&S::bitdepth>, "86"},
        {"volnodes=2347", Field<&S::volnodes>, "234"},
        {"ambient=3451", Field<&S::ambient>, "345"},
        {"arealightmaxnodes=123456", Field<&S::arealightmaxnodes>, "12345"},
        {"loop=5", Field<&S::loop>, "5"},
        {"radiosity=6", Field<&S::radiosity>, "6"},
        {"radiosityshadow=7", Field<&S::radiosityshadow>, "7"},
        {"radiositydetail=4562", Field<&S::radiositydetail>, "4.56"},
        {"radiositysignificant=5678", Field<&S::radiositysignificant>, "0.567"},
        {"radiosityintensity=6781", Field<&S::radiosityintensity>, "6.78"},
        {"motionblur=01279", Field<&S::motionblur>, "127"},
        {"cam ma size=7892", Field<&S::camMaSize>, "789"},
        {"obj ma size=8913", Field<&S::objMaSize>, "891"},
        {"addbrightness=9124", Field<&S::addbrightness>, "912"},
        {"texturebrightness=1357", Field<&S::texturebrightness>, "135"},
        {"zoomfaktor=2468", Field<&S::zoomfaktor>, "246"},
        {"playmod=8", Field<&S::playmod>, "8"},
        {"demoeffects=9", Field<&S::demoeffects>, "9"},
        {"gridsize=165", Field<&S::gridsize>, "16"},
        {"distancefalloff=31415926", Field<&S::distancefalloff>, "3141592"},
        {"startframe=271828", Field<&S::startframe>, "27182"},
        {"lengthframe=161803", Field<&S::lengthframe>, "16180"},
        {"animationsave=2", Field<&S::animationsave>, "2"},
        {"scene:scn\\x\\y.lws", Field<&S::scene>, "scn\\x\\y.lws"},
        {"data:data\\z.dat", Field<&S::data>, "data\\z.dat"},
        {"sceneTNS:scn\\q.tns", Field<&S::sceneTNS>, "scn\\q.tns"},
    };
    return rows;
}

class ConfigKeysTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngineState(); }
    TempFolder folder_;
};

// The one-digit values are the single characters.
bool OneDigit(const KeyRow& row) {
    return std::string(row.value).size() == 1;
}

TEST_F(ConfigKeysTest, TheTableHoldsEveryKeyWithAValueNoFieldHasByDefault) {
    std::set<std::string> values;
    for (const KeyRow& row : KeyRows()) {
        if (!OneDigit(row)) {
            // insert reports false for a value that is already in the set, so two keys sharing a
            // longer value fail here.
            EXPECT_TRUE(values.insert(row.value).second) << row.record;
        }
        for (const KeyRow& other : KeyRows()) {
            // Compares with the defaults of all fields, not just the row's own, because a
            // misplaced value could otherwise equal what the other field already holds.
            EXPECT_NE(other.field(S{}), row.value) << row.record << " equals a default";
        }
    }
    // A new key needs a row in the table and a higher count here.
    EXPECT_EQ(KeyRows().size(), 59u);
}

TEST_F(ConfigKeysTest, EachKeySetsItsOwnFieldAndNoOther) {
    const S defaults;
    for (const KeyRow& row : KeyRows()) {
        SCOPED_TRACE(row.record);
        S config;
        // Applies the record without ApplyRecordRules, so editor=9 and screenhalf=8 are each seen
        // unchanged here, unlike in a file that holds both.
        EXPECT_TRUE(ApplyConfigRecord(ConfigRecord::FromText(Rec(row.record)), config));
        EXPECT_EQ(row.field(config), row.value);
        for (const KeyRow& other : KeyRows()) {
            if (&other == &row) continue;
            // Also catches keys that begin with another key's name: checkpyramidsha=6 must leave
            // checkpyramid alone, and radiosityshadow=7 must leave radiosity alone.
            EXPECT_EQ(other.field(config), other.field(defaults)) << "moved by " << row.record;
        }
    }
}

TEST_F(ConfigKeysTest, AFileOfAllKeysFillsEveryField) {
    std::string bytes;
    for (const KeyRow& row : KeyRows()) bytes += Rec(row.record);
    folder_.WriteHostFile("all.cfg", bytes + Rec("end"));
    S config;
    ASSERT_TRUE(ReadConfigFile("all.cfg", config));
    for (const KeyRow& row : KeyRows()) {
        // The editor being on takes the letterbox away.
        const bool letterbox = std::string(row.record) == "screenhalf=8";
        // The table's editor=9 counts as on, so the reader sets screenhalf to 0 although its own
        // record says 8.
        const std::string expected = letterbox ? "0" : row.value;
        EXPECT_EQ(row.field(config), expected) << row.record;
    }
}

TEST_F(ConfigKeysTest, TheSceneFileSetsOnlyItsFiveKeys) {
    std::string bytes;
    // The scene file gets all the records, so the keys it does not own are really present and have
    // to be passed over.
    for (const KeyRow& row : KeyRows()) bytes += Rec(row.record);
    folder_.WriteHostFile("scene.cfg", bytes + Rec("end"));
    S config;
    ASSERT_TRUE(ReadSceneConfigFile("scene.cfg", config));
    const std::set<std::string> sceneKeys = {"framestep=1239", "distancefalloff=31415926",
                                             "startframe=271828", "lengthframe=161803",
                                             "zoomfaktor=2468"};
    for (const KeyRow& row : KeyRows()) {
        const bool own = sceneKeys.count(row.record) != 0;
        // Keys outside the five must still show the defaults that `config` started with.
        EXPECT_EQ(row.field(config), own ? std::string(row.value) : row.field(S{})) << row.record;
    }
}

// A value whose first column holds no digit moves no field at all, for every
// numeric key: the record counts as the key's, but its value is not used.
TEST_F(ConfigKeysTest, AValueThatIsNoNumberMovesNoField) {
    const S defaults;
    for (const KeyRow& row : KeyRows()) {
        const std::string record = row.record;
        const size_t mark = record.find('=');
        // The text keys use a colon and have no equals sign, and bitmode32 takes letters, so
        // neither kind has a number to spoil.
        if (mark == std::string::npos || record.rfind("bitmode32", 0) == 0) continue;
        // Covers a letter, a blank, both signs and a byte above 127, which is negative where char
        // is signed.
        for (const char first : {'x', ' ', '-', '+', '\xEF'}) {
            std::string text = record;
            // Replaces just the first column and leaves the digits after it. framestep=x239 must
            // not be read as 23, although an odd character further along, as in 1x2, is skipped.
            text[mark + 1] = first;
            SCOPED_TRACE(text);
            S config;
            EXPECT_TRUE(ApplyConfigRecord(ConfigRecord::FromText(Rec(text)), config));
            for (const KeyRow& any : KeyRows()) {
                EXPECT_EQ(any.field(config), any.field(defaults)) << any.record;
            }
        }
    }
}

}  // namespace
