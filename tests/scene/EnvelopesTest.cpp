/*
 * Checks how key lists in scene text become per-frame tables, either as steps or as TCB spline
 * curves. The step tests write a key list as text, let ReadEnvelope fill the given tables and the
 * window table in the scene state, and in some cases then run SmoothTables, which takes its window
 * sizes from that state, so reading has to come first. The spline tests evaluate hand-made keys
 * directly, or read keys into a KeyLists and sample them into a table. Output tables start at -7
 * or -1, values no key here holds, so an entry that was never written can be recognised.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Envelopes.h"
#include "SceneFixtures.h"

namespace {

using fixture::Frame;
using fixture::Key;

// Reader positioned on the key-count line of a one-channel key list.
struct KeyText {
    // A negative countOverride writes the real number of keys; zero or more writes that number
    // instead, so the count can disagree with the keys that follow.
    explicit KeyText(const std::vector<Key>& keys, int countOverride = -1)
        : in(Text(keys, countOverride)), reader(&in) {
        reader.ReadLine();
    }
    static std::string Text(const std::vector<Key>& keys, int countOverride) {
        std::string text =
            "  " + std::to_string(countOverride >= 0 ? countOverride : keys.size()) + "\n";
        for (const Key& k : keys) {
            // Each key takes two lines: its three values, then frame, linear flag, tension,
            // continuity and bias. The readers depend on this order.
            text += "  " + fixture::Num(k.x) + " " + fixture::Num(k.y) + " " + fixture::Num(k.z) +
                    "\n  " + std::to_string(k.frame) + " " + std::to_string(k.linear) + " " +
                    fixture::Num(k.tension) + " " + fixture::Num(k.continuity) + " " +
                    fixture::Num(k.bias) + "\n";
        }
        return text;
    }
    // Declared before reader, which is built from its address and must not outlive it.
    std::istringstream in;
    LineReader reader;
};

class EnvelopeTest : public ::testing::Test {
  protected:
    std::unique_ptr<SceneState> s = fixture::FreshScene();
    // The tables are handed over as bare pointers without a length, so they need the full
    // MaxFrames entries.
    std::vector<float> a = std::vector<float>(MaxFrames, -7.0f);
    std::vector<float> b = std::vector<float>(MaxFrames, -7.0f);
};

TEST_F(EnvelopeTest, StepFunctionAndWindowRampFromTheKeySpacing) {
    KeyText text({Frame(0, 0), Frame(100, 10)});
    const EnvelopeTables tables = {a.data()};
    EXPECT_EQ(ReadEnvelope(text.reader, *s, tables), 2);
    EXPECT_EQ(a[0], 0.0f);
    // A key's value holds from the frame after the previous key, so frame 1 already has the 10 of
    // the key at frame 100.
    EXPECT_EQ(a[1], 10.0f);
    EXPECT_EQ(a[9999], 10.0f);
    // The window ramps from 1 towards 100 over frames 1..100.
    EXPECT_EQ(s->SmoothWindowTable[0], 1);
    EXPECT_EQ(s->SmoothWindowTable[1], 1);
    EXPECT_EQ(s->SmoothWindowTable[51], 49);
    EXPECT_EQ(s->SmoothWindowTable[100], 98);
    for (int t = 2; t <= 100; ++t) EXPECT_GE(s->SmoothWindowTable[t], s->SmoothWindowTable[t - 1]);
}

TEST_F(EnvelopeTest, ChannelsGoToThePresentTablesInOrder) {
    std::vector<float> c(MaxFrames, -7.0f);
    Key k = Frame(0, 1);
    k.y = 2, k.z = 3;
    KeyText text({k});
    // B absent: C takes the second number of the line.
    const EnvelopeTables tables = {a.data(), nullptr, c.data()};
    EXPECT_EQ(ReadEnvelope(text.reader, *s, tables), 1);
    EXPECT_EQ(a[5000], 1.0f);
    EXPECT_EQ(c[5000], 2.0f);
}

TEST_F(EnvelopeTest, NoKeysLeaveTheTablesAndFramesBeyondTheTablesFillNothing) {
    KeyText none({}, 0);
    const EnvelopeTables tables = {a.data()};
    // The count line says 0, so no table is touched, while the smoothing window is 1 on every
    // frame sampled here.
    EXPECT_EQ(ReadEnvelope(none.reader, *s, tables), 0);
    EXPECT_EQ(a[0], -7.0f);
    EXPECT_EQ(s->SmoothWindowTable[123], 1);

    KeyText far({Frame(20000, 5), Frame(30000, 6)});
    // The result counts the keys read, including the second one, which fills no frame.
    EXPECT_EQ(ReadEnvelope(far.reader, *s, tables), 2);
    EXPECT_EQ(a[9999], 5.0f);  // the first key fills from frame 0; the second starts past the end

    // Keys going back in time: every write stays inside the tables.
    KeyText backwards({Frame(50, 1), Frame(-40, 2), Frame(10, 3)});
    EXPECT_EQ(ReadEnvelope(backwards.reader, *s, tables), 3);
    // The third key starts after frame -40, which is before the table, so its 3 covers everything
    // from frame 0 and replaces what the earlier keys wrote.
    EXPECT_EQ(a[0], 3.0f);
    EXPECT_EQ(a[9999], 3.0f);
    for (int t = 0; t <= 10; ++t) {
        EXPECT_GE(s->SmoothWindowTable[t], 1);
        EXPECT_LE(s->SmoothWindowTable[t], 100);
    }
}

TEST_F(EnvelopeTest, TruncatedKeyListKeepsTheKeysRead) {
    // The count promises five keys, but the second has only its value line. Without its frame line
    // it is dropped, and the first key's value fills the table to the end.
    std::istringstream in("  5\n  1 0 0\n  0 0 0 0 0\n  2 0 0\n");
    LineReader reader(&in);
    reader.ReadLine();
    const EnvelopeTables tables = {a.data()};
    EXPECT_EQ(ReadEnvelope(reader, *s, tables), 1);
    EXPECT_EQ(a[9999], 1.0f);
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(EnvelopeTest, SmoothingAveragesOverTheWindow) {
    KeyText text({Frame(0, 0), Frame(100, 0), Frame(200, 10)});
    const EnvelopeTables tables = {a.data()};
    ReadEnvelope(text.reader, *s, tables);
    // Smoothing works in place, so the position of the step is pinned down before the call
    // overwrites it.
    ASSERT_EQ(a[100], 0.0f);
    ASSERT_EQ(a[101], 10.0f);
    SmoothTables(*s, 100, 1, tables);
    // Frame 0 has window 1: weights 0, 1, 0 keep the value.
    EXPECT_EQ(a[0], 0.0f);
    // The step between frames 100 and 101 becomes a rise.
    EXPECT_GT(a[100], 0.0f);
    // Frame 100 itself still holds 0, so less than half of the weight falls on the 10s after it.
    EXPECT_LT(a[100], 5.0f);
    EXPECT_GT(a[150], 5.0f);
    EXPECT_LT(a[150], 10.0f);
    for (int t = 60; t <= 140; ++t) EXPECT_GE(a[t], a[t - 1]) << t;
    // Beyond the last key the path keeps its value instead of dropping to 0.
    EXPECT_NEAR(a[5000], 10.0f, 1e-4);
    EXPECT_NEAR(a[9999], 10.0f, 1e-4);
}

TEST_F(EnvelopeTest, ZeroWeightWindowsKeepTheUnsmoothedValue) {
    // Two keys: after the last key the window table holds 0, whose weights all vanish.
    KeyText text({Frame(0, 0), Frame(100, 10)});
    const EnvelopeTables tables = {a.data(), b.data()};
    ReadEnvelope(text.reader, *s, tables);
    // The case depends on this zero window; without it the checks below would only test ordinary
    // averaging.
    ASSERT_EQ(s->SmoothWindowTable[500], 0);
    SmoothTables(*s, 100, 1, tables);
    EXPECT_EQ(a[500], 10.0f);
    EXPECT_EQ(a[9999], 10.0f);

    // A window of 1 thinned to every second frame also has no weight.
    std::fill(s->SmoothWindowTable, s->SmoothWindowTable + MaxFrames, 1);
    std::vector<float> ramp(MaxFrames);
    // Each frame holds its own number, so the check below shows that frame 77 kept its own value.
    for (int i = 0; i < MaxFrames; ++i) ramp[i] = static_cast<float>(i);
    const EnvelopeTables rampTable = {ramp.data()};
    SmoothTables(*s, 100, 2, rampTable);
    EXPECT_EQ(ramp[77], 77.0f);

    // An "obj ma size" of 0 leaves every value as it was.
    std::vector<float> copy = a;
    SmoothTables(*s, 0, 1, tables);
    EXPECT_EQ(a, copy);
}

TEST(TcbSpline, OneKeyIsConstantAndTwoDefaultKeysAreAStraightLine) {
    SplineKey k0{}, k1{};
    k0.Value[0] = 3;
    k0.Frame = 10;
    double out[9];
    // Frame 500 lies far beyond the only key at frame 10, and its value still holds.
    EvalTcbSpline(std::span(&k0, 1), 500, out);
    EXPECT_EQ(out[0], 3);

    k1.Value[0] = 13;
    k1.Frame = 20;
    const SplineKey keys[] = {k0, k1};
    for (double t : {10.0, 12.5, 15.0, 20.0}) {
        EvalTcbSpline(keys, t, out);
        // The value rises by 10 over 10 frames, one per frame: frame 12.5 gives 3 + 2.5 = 5.5.
        EXPECT_NEAR(out[0], 3 + (t - 10), 1e-12) << t;
    }
}

TEST(TcbSpline, PassesThroughItsKeysAndHonoursLinearKeys) {
    SplineKey keys[4] = {};
    const int frames[4] = {0, 10, 30, 40};
    const double values[4] = {0, 5, -5, 2};
    for (int i = 0; i < 4; ++i) keys[i].Frame = frames[i], keys[i].Value[0] = values[i];
    double out[9];
    for (int i = 0; i < 4; ++i) {
        EvalTcbSpline(keys, frames[i], out);
        EXPECT_NEAR(out[0], values[i], 1e-9) << frames[i];
    }
    // The flag sits on the key that ends the segment from frame 10 to 30, and straightens that
    // segment.
    keys[2].Linear = 1;
    EvalTcbSpline(keys, 20, out);
    EXPECT_NEAR(out[0], 0.0, 1e-12);  // halfway on the straight segment from 5 to -5
    // Tension 1 on both ends flattens the tangents: the curve eases in and out.
    keys[1].Tension = keys[2].Tension = 1;
    // The linear flag has to be cleared again, or the segment would stay straight and the tension
    // would not show.
    keys[2].Linear = 0;
    EvalTcbSpline(keys, 12, out);
    // Frame 12 is a tenth of the way from 10 to 30. With flat tangents the blend is 3 * 0.01 - 2 *
    // 0.001 = 0.028, which gives 5 - 0.28 = 4.72; a straight segment would give 4.
    EXPECT_NEAR(out[0], 5 + (-10) * (3 * 0.01 - 2 * 0.001), 1e-9);
}

TEST(TcbSpline, NeverWalksPastTheLastKeyNorDividesByZero) {
    SplineKey keys[3] = {};
    keys[0].Frame = 0, keys[0].Value[0] = 1;
    keys[1].Frame = 0, keys[1].Value[0] = 2;  // the same frame twice
    keys[2].Frame = 0, keys[2].Value[0] = 4;
    double out[9];
    for (double t : {0.0, 5.0, 9999.0}) {
        EvalTcbSpline(keys, t, out);
        // All nine channels are checked, since a division by the zero frame distance could spoil
        // the unused ones too.
        for (double v : out) EXPECT_TRUE(std::isfinite(v)) << t;
    }
    EvalTcbSpline(keys, 0, out);
    // Where all keys share the frame, the second key's value is the one expected, neither the
    // first nor the third.
    EXPECT_EQ(out[0], 2);
}

TEST(SampleMotionKeys, WritesOnlyTheAskedFramesAndCapsTheKeyList) {
    auto s = fixture::FreshScene();
    std::string text = "  " + std::to_string(MaxSplineKeys + 5) + "\n";
    // Key k stands at frame k, so the last frame reported also tells which key was the last one
    // stored.
    for (int k = 0; k < MaxSplineKeys + 5; ++k)
        text += "  1 2 3 4 5 6 1 1 1\n  " + std::to_string(k) + " 0 0 0 0\n";
    text += "after\n";
    std::istringstream in(text);
    LineReader reader(&in);
    reader.ReadLine();
    KeyLists keys;
    int32_t last = -1;
    EXPECT_EQ(ReadMotion(reader, *s, keys, last), MaxSplineKeys);
    EXPECT_EQ(last, MaxSplineKeys - 1);
    reader.ReadLine();
    EXPECT_EQ(reader.Line().Text(), "after");  // the extra keys were read past

    std::vector<float> out(MaxFrames, -1.0f);
    // Only the fifth table is present. Unlike ReadEnvelope's tables, it keeps its own channel, so
    // it receives the 5 and not the first number.
    const EnvelopeTables outputs = {nullptr, nullptr, nullptr, nullptr, out.data()};
    SampleMotionKeys(300, keys, outputs);
    EXPECT_EQ(out[299], 5.0f);
    // The count of 300 covers frames 0 to 299; frame 300 keeps its filler.
    EXPECT_EQ(out[300], -1.0f);
}

TEST(SampleSplineEnvelope, SamplesUpToTheLastKeyAndHoldsIt) {
    auto s = fixture::FreshScene();
    KeyText text({Frame(0, 0), Frame(50, 100), Frame(80, 40)});
    KeyLists keys;
    int32_t last = 0;
    ReadEnvelopeKeys(text.reader, *s, keys, last);
    EXPECT_EQ(last, 80);
    std::vector<float> table(MaxFrames, -1.0f);
    SampleSplineEnvelope(keys, last, table.data());
    EXPECT_EQ(table[50], 100.0f);
    EXPECT_EQ(table[80], 40.0f);
    EXPECT_EQ(table[81], 40.0f);
    EXPECT_EQ(table[9999], 40.0f);

    KeyText one({Frame(300, 7)});
    // The same KeyLists is read into again: the single key replaces the three earlier ones, and
    // its value holds before its frame as well as after.
    ReadEnvelopeKeys(one.reader, *s, keys, last);
    SampleSplineEnvelope(keys, last, table.data());
    EXPECT_EQ(table[0], 7.0f);
    EXPECT_EQ(table[9999], 7.0f);

    KeyText far({Frame(0, 1), Frame(50000, 2)});
    ReadEnvelopeKeys(far.reader, *s, keys, last);
    SampleSplineEnvelope(keys, last, table.data());
    // The last key lies far past the table, so sampling ends with the table, part of the way along
    // the line: 1 + 9999 / 50000 is about 1.2.
    EXPECT_NEAR(table[9999], 1.2, 1e-3);

    std::vector<float> untouched(MaxFrames, -1.0f);
    KeyLists empty;
    SampleSplineEnvelope(empty, 0, untouched.data());
    // With no keys there is no value to hold, so the table is left as it was.
    EXPECT_EQ(untouched[0], -1.0f);
}

}  // namespace
