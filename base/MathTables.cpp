/*
 * Computes the renderer's lookup tables into spans the caller owns and keeps no state between
 * calls. The shading curves turn each index into a cosine, then into an angle, from which one
 * helper works out the whole set. The fillers don't depend on each other, so their order is free.
 */
#include "MathTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "RenderBuffers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The shading curves' constants as the tables were tuned with them.
constexpr double kCurveGain = 1.999;
constexpr double kPiF = 3.1415927;
constexpr double kCubeFloor = 6.088068867288907;
constexpr double kLinearFloor = 1.5707963705062866;

// Falls from 1.999 at value 0 to 0 at value == floor, and slightly below 0 beyond it; dividing by
// 1 - exp(-floor) fixes the upper end.
double Floored(double value, double floor) {
    return (std::exp(-value) - std::exp(-floor)) * kCurveGain / (1.0 - std::exp(-floor));
}

// All 17 curve values at one angle theta > pi/2.
void ShadeValues(double theta, double out[kShadeCurveCount]) {
    const double c = static_cast<float>(std::cos(theta));
    const double o = std::fabs(kPiF - theta);
    const double k = kCurveGain;
    const double c2 = c * c;
    const double c4 = c2 * c2;
    const double c8 = c4 * c4;
    const double rootFloor = std::sqrt(2.0) * std::sqrt(kPiF) * 0.5;
    out[0] = k * c8;
    out[1] = Floored(o * o * o, kCubeFloor);
    out[2] = Floored(o, kLinearFloor);
    out[3] = Floored(std::sqrt(o), rootFloor);
    // Built from entries 0 and 2, as entry 16 is from 5 and 12, so those must be set first.
    out[4] = out[2] * out[0] * 0.49975;
    out[5] = 1.0;
    out[6] = k * c2;
    out[7] = k * c4;
    out[8] = k * c8 * std::fabs(std::cos(4.0 * theta));
    out[9] = k * c8 * std::fabs(std::cos(8.0 * theta));
    out[10] = std::fabs(theta * 0.63661975) * std::fabs(c);
    out[11] = std::fabs(theta * 0.63661975) - 1.0;
    out[12] = (1.0 - c) * k - 2.0;
    out[13] = (1.0 - std::sin(theta) * std::cos(theta)) * 1.9989999532699585 - 2.0;
    out[14] = std::sqrt(std::fabs(c)) * k;
    out[15] = (0.25 * std::sin(10.0 * theta) +
               std::cos(theta) * (3.141592502593994 - theta) * std::fabs(std::cos(5.0 * theta)) +
               (1.5707963 - theta)) *
              -0.6663333;
    out[16] = (out[5] + out[12]) * 0.5;
}

}  // namespace

void FillRecipTable(std::span<int32_t> table) {
    for (size_t i = 0; i < table.size(); ++i) {
        // Falls from 4096 at i = 0 to 2048 at i = 2048; the fraction is cut off.
        table[i] = static_cast<int32_t>(268'435'456 / (65'536 + 32 * static_cast<int64_t>(i)));
    }
}

void FillAtanTables(std::span<float> atanTable, std::span<int32_t> atanIntTable) {
    const float step = 150.0f * (1.0f / 30000.0f);
    float y = -150.0f;
    size_t n = std::min(atanTable.size(), atanIntTable.size());
    for (size_t i = 0; i < n; ++i) {
        double angle = std::atan(static_cast<double>(y));
        atanTable[i] = static_cast<float>(angle);
        // The factor is 64 / pi, so a full turn would be 128 units; the cast cuts toward zero,
        // giving -31 for the first entry (-31.86).
        atanIntTable[i] = static_cast<int32_t>(angle * 20.37183272);
        y += step;
    }
}

void FillCosineTables(std::span<float> acos, std::span<float> acosCube, std::span<float> cosClamp,
                      std::span<float> acosSquare) {
    for (size_t i = 0; i < acos.size(); ++i) {
        // The half step keeps x off 0 and both ends: with centre 8192, entry 8191 has x = -0.00006
        // and entry 8192 has +0.00006.
        double x = (static_cast<double>(i) - kCosTableCentre + 0.5) / kCosTableCentre;
        double theta = std::acos(x);
        acos[i] = static_cast<float>(theta);
        // The factor is 1 / pi^3, and 4 / pi^2 for the square below, so towards theta = pi the
        // cube nears 1 and the square 4.
        acosCube[i] = static_cast<float>(theta * theta * theta * 0.032251533);
        cosClamp[i] = theta > kPi / 2 ? 0.0f : static_cast<float>(std::cos(theta) * 0.999);
        acosSquare[i] = static_cast<float>(theta * theta * 0.4052847);
    }
}

void FillShadeCurves(std::span<const std::span<float>> curves) {
    for (size_t i = 0; i < static_cast<size_t>(kShadeCurveSize); ++i) {
        double x = (static_cast<double>(i) - kShadeCurveCentre + 0.5) / kShadeCurveCentre;
        double values[kShadeCurveCount] = {};
        if (x < 0.0) ShadeValues(std::acos(x), values);
        for (size_t curve = 0; curve < curves.size() && curve < kShadeCurveCount; ++curve) {
            if (i < curves[curve].size()) curves[curve][i] = static_cast<float>(values[curve]);
        }
    }
}

void FillGaussTable(std::span<float> table) {
    for (size_t i = 0; i < table.size(); ++i) {
        double g = static_cast<double>(i) * 0.0001917476;
        table[i] = static_cast<float>(std::exp(-2.0 * g * g));
    }
}

void FillInvSqrtTable(std::span<float> table) {
    if (table.empty()) return;
    // Entry i stands for the value i * 0.0001, so entry 100 (0.01) holds 10; entry 0 would divide
    // by zero and is set by hand.
    table[0] = std::numeric_limits<float>::infinity();
    for (size_t i = 1; i < table.size(); ++i) {
        table[i] = static_cast<float>(1.0 / std::sqrt(static_cast<double>(i) * 0.0001));
    }
}

void FillViewTableDefaults(std::span<float> viewRangeTable, std::span<float> focusTable,
                           float viewRange2) {
    float range = std::sqrt(viewRange2);
    std::fill(viewRangeTable.begin(), viewRangeTable.end(), range);
    std::fill(focusTable.begin(), focusTable.end(), 0.0f);
}
