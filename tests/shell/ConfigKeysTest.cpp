// Every configuration key lands in its own field: one record per key with a
// value that no other key has (and digits that differ column by column, with
// one more digit after the value's range), so a key read into a neighbour's
// field, at a shifted column or over a wrong width shows.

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

std::string Rec(const std::string& text) {
    std::string record = text;
    record.resize(29, ' ');
    return record + ";\r\n";
}

template <auto Member>
std::string Field(const S& c) {
    using T = std::remove_cvref_t<decltype(c.*Member)>;
    if constexpr (std::is_same_v<T, std::string>) {
        return c.*Member;
    } else if constexpr (std::is_same_v<T, float>) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", static_cast<double>(c.*Member));
        return text;
    } else {
        return std::to_string(c.*Member);
    }
}

std::string Shifts(const S& c) {
    const ChannelShifts& s = c.bitmode32;
    return "a" + std::to_string(s.alpha) + " r" + std::to_string(s.red) + " g" +
           std::to_string(s.green) + " b" + std::to_string(s.blue);
}

struct KeyRow {
    const char* record;
    std::function<std::string(const S&)> field;
    const char* value;  // worked out by hand from the record's columns
};

// A one-digit value is the character minus '0', whatever it is: letters give
// 17 ('A') and up, so every key can have a value of its own.
const std::vector<KeyRow>& KeyRows() {
    static const std::vector<KeyRow> rows = {
        {"scrmode=3", Field<&S::scrmode>, "3"},
        {"framestep=1239", Field<&S::framestep>, "123"},
        {"framespeed=571", Field<&S::framespeed>, "57"},
        {"volumetric=4", Field<&S::volumetric>, "4"},
        {"volumirror=5", Field<&S::volumirror>, "5"},
        {"reflection=6", Field<&S::reflection>, "6"},
        {"shadows=7", Field<&S::shadows>, "7"},
        {"editor=8", Field<&S::editor>, "8"},
        {"showtimes=9", Field<&S::showtimes>, "9"},
        {"mousespeed=A", Field<&S::mousespeed>, "17"},
        {"showvolsphere=B", Field<&S::showvolsphere>, "18"},
        {"sizefactor=2", Field<&S::sizefactor>, "2"},
        {"alias=C", Field<&S::alias>, "19"},
        {"filtering=D", Field<&S::filtering>, "20"},
        {"screenhalf=E", Field<&S::screenhalf>, "21"},
        {"bspmode=F", Field<&S::bspmode>, "22"},
        {"bspdetail=G", Field<&S::bspdetail>, "23"},
        {"window=H", Field<&S::window>, "24"},
        {"testflag=I", Field<&S::testflag>, "25"},
        {"flushperframe=J", Field<&S::flushperframe>, "26"},
        {"splineaccuracy=K", Field<&S::splineaccuracy>, "27"},
        {"gridonly=L", Field<&S::gridonly>, "28"},
        {"steamtype=M", Field<&S::steamtype>, "29"},
        {"checkvisibles=N", Field<&S::checkvisibles>, "30"},
        {"checkpyramid=O", Field<&S::checkpyramid>, "31"},
        {"shadowbsp=P", Field<&S::shadowbsp>, "32"},
        {"checkpyramidsha=Q", Field<&S::checkpyramidsha>, "33"},
        {"checkvertical=R", Field<&S::checkvertical>, "34"},
        {"depthoffield=S", Field<&S::depthoffield>, "35"},
        {"mirrorpremode=T", Field<&S::mirrorpremode>, "36"},
        {"interpolbetweenkeys=U", Field<&S::interpolbetweenkeys>, "37"},
        {"waitforblitend=V", Field<&S::waitforblitend>, "38"},
        {"bitmode32=gbar", Shifts, "a8 r0 g24 b16"},
        {"bitdepth=863", Field<&S::bitdepth>, "86"},
        {"volnodes=2347", Field<&S::volnodes>, "234"},
        {"ambient=3451", Field<&S::ambient>, "345"},
        {"arealightmaxnodes=123456", Field<&S::arealightmaxnodes>, "12345"},
        {"loop=W", Field<&S::loop>, "39"},
        {"radiosity=X", Field<&S::radiosity>, "40"},
        {"radiosityshadow=Y", Field<&S::radiosityshadow>, "41"},
        {"radiositydetail=4562", Field<&S::radiositydetail>, "4.56"},
        {"radiositysignificant=5678", Field<&S::radiositysignificant>, "0.567"},
        {"radiosityintensity=6781", Field<&S::radiosityintensity>, "6.78"},
        {"motionblur=01279", Field<&S::motionblur>, "127"},
        {"cam ma size=7892", Field<&S::camMaSize>, "789"},
        {"obj ma size=8913", Field<&S::objMaSize>, "891"},
        {"addbrightness=9124", Field<&S::addbrightness>, "912"},
        {"texturebrightness=1357", Field<&S::texturebrightness>, "135"},
        {"zoomfaktor=2468", Field<&S::zoomfaktor>, "246"},
        {"playmod=Z", Field<&S::playmod>, "42"},
        {"demoeffects=a", Field<&S::demoeffects>, "49"},
        {"gridsize=165", Field<&S::gridsize>, "16"},
        {"distancefalloff=31415926", Field<&S::distancefalloff>, "3141592"},
        {"startframe=271828", Field<&S::startframe>, "27182"},
        {"lengthframe=161803", Field<&S::lengthframe>, "16180"},
        {"animationsave=b", Field<&S::animationsave>, "50"},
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

TEST_F(ConfigKeysTest, TheTableHoldsEveryKeyWithAValueOfItsOwn) {
    std::set<std::string> values;
    for (const KeyRow& row : KeyRows()) {
        EXPECT_TRUE(values.insert(row.value).second) << row.record;
        EXPECT_NE(row.field(S{}), row.value) << row.record << " equals its default";
    }
    EXPECT_EQ(KeyRows().size(), 59u);
}

TEST_F(ConfigKeysTest, EachKeySetsItsOwnFieldAndNoOther) {
    const S defaults;
    for (const KeyRow& row : KeyRows()) {
        SCOPED_TRACE(row.record);
        S config;
        EXPECT_TRUE(ApplyConfigRecord(ConfigRecord::FromText(Rec(row.record)), config));
        EXPECT_EQ(row.field(config), row.value);
        for (const KeyRow& other : KeyRows()) {
            if (&other == &row) continue;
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
        const bool letterbox = std::string(row.record) == "screenhalf=E";
        const std::string expected = letterbox ? "0" : row.value;
        EXPECT_EQ(row.field(config), expected) << row.record;
    }
}

TEST_F(ConfigKeysTest, TheSceneFileSetsOnlyItsFiveKeys) {
    std::string bytes;
    for (const KeyRow& row : KeyRows()) bytes += Rec(row.record);
    folder_.WriteHostFile("scene.cfg", bytes + Rec("end"));
    S config;
    ASSERT_TRUE(ReadSceneConfigFile("scene.cfg", config));
    const std::set<std::string> sceneKeys = {"framestep=1239", "distancefalloff=31415926",
                                             "startframe=271828", "lengthframe=161803",
                                             "zoomfaktor=2468"};
    for (const KeyRow& row : KeyRows()) {
        const bool own = sceneKeys.count(row.record) != 0;
        EXPECT_EQ(row.field(config), own ? std::string(row.value) : row.field(S{})) << row.record;
    }
}

}  // namespace
