#pragma once
// Fillers of the renderer's lookup tables. Each works on a span of exactly
// its table's size, so tests and benchmarks can fill them on their own.

#include <cstdint>
#include <span>

void FillRecipTable(std::span<int32_t> table);
// Both indexed by slope y = -150 + 0.005 i (accumulated in single precision).
void FillAtanTables(std::span<float> atanTable, std::span<int32_t> atanIntTable);
// The four cosine-indexed tables, x = (i - 8192 + 0.5) / 8192, theta = acos x.
void FillCosineTables(std::span<float> acos, std::span<float> acosCube, std::span<float> cosClamp,
                      std::span<float> acosSquare);
// The 17 shading curves over x = (i - 2048 + 0.5) / 2048; 0 where x > 0.
void FillShadeCurves(std::span<const std::span<float>> curves);
void FillGaussTable(std::span<float> table);
void FillInvSqrtTable(std::span<float> table);

// The defaults of the scene's per-frame view tables before the scene sets
// them: every view range the configured distance, every focus 0.
void FillViewTableDefaults(std::span<float> viewRangeTable, std::span<float> focusTable,
                           float viewRange2);
