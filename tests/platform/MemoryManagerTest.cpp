/*
 * Checks the counted allocator through its static calls: a block is allocated, its size word and
 * the running total are compared, and freeing it must bring the total back. Failures show up in
 * the global ErrorCode, and warnings arrive as captured message boxes from Boxes(). Total, limit
 * and flags are shared between calls, so a test frees its blocks and clears the limit it set.
 * Constructing a MemoryManager restarts the total at 0, and its destructor reports what is left.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "MemoryManager.h"
#include "PlatformTestSupport.h"

namespace {

using MemoryManagerTest = PlatformTest;

// Reads the four bytes directly in front of the block. The copy through memcpy avoids reading the
// byte buffer through a uint32_t pointer.
uint32_t SizeWordOf(const void* block) {
    uint32_t size;
    std::memcpy(&size, static_cast<const uint8_t*>(block) - 4, 4);
    return size;
}

// Lowercase digits without a 0x prefix, the form in which the expected box and log texts spell
// addresses.
std::string Hex(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

TEST_F(MemoryManagerTest, CountedBlocksCarryTheirSizeAndAreZeroed) {
    struct Case {
        uint32_t size;
        uint32_t counted;
    };
    // The count includes the four-byte size word: a request for 10 bytes is counted as 14.
    const Case cases[] = {{1, 5}, {10, 14}, {16, 20}, {4096, 4100}, {1000003, 1000007}};
    for (const auto& c : cases) {
        auto* block = static_cast<uint8_t*>(MemoryManager::MemAlloc(c.size));
        ASSERT_NE(block, nullptr) << c.size;
        // The user pointer itself is aligned to 16, so the size word in front of it starts at an
        // address that is 12 past a multiple of 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << c.size;
        EXPECT_EQ(SizeWordOf(block), c.counted);
        EXPECT_EQ(MemoryManager::MemBlockSize(block), c.counted);
        EXPECT_EQ(MemoryManager::GetMemTotal(), c.counted);
        for (uint32_t i = 0; i < c.size; ++i) ASSERT_EQ(block[i], 0) << c.size << " at " << i;
        EXPECT_EQ(MemoryManager::MemFree(block), nullptr);
        EXPECT_EQ(MemoryManager::GetMemTotal(), 0u);
    }
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(MemoryManager::MemFree(nullptr), nullptr);
}

TEST_F(MemoryManagerTest, RefusedSizesLeaveTheTotalAlone) {
    struct Case {
        uint32_t size;
        int16_t code;
    };
    // A header that would overflow the 32-bit size word is refused.
    const Case cases[] = {{0, 4}, {0xFFFFFFFFu, 5}, {0xFFFFFFFCu, 5}};
    // Keeps 14 bytes on the books, so a refused request that changed or reset the total would be
    // noticed.
    void* kept = MemoryManager::MemAlloc(10);
    for (const auto& c : cases) {
        ErrorCode = 0;
        EXPECT_EQ(MemoryManager::MemAlloc(c.size), nullptr) << c.size;
        EXPECT_EQ(ErrorCode, c.code) << c.size;
        EXPECT_EQ(MemoryManager::GetMemTotal(), 14u);
        EXPECT_EQ(MemoryManager::GlobalMemAlloc(c.size), nullptr) << c.size;
    }
    MemoryManager::MemFree(kept);
    ErrorCode = 0;
}

TEST_F(MemoryManagerTest, LimitWarnsButStillAllocates) {
    MemoryManager::SetMemLimit(100);
    void* first = MemoryManager::MemAlloc(86);  // total 90
    EXPECT_TRUE(Boxes().empty());
    void* second = MemoryManager::MemAlloc(6);  // 90 + 10 reaches the limit exactly
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Memory Limit exceeded with 0 byte!");
    EXPECT_EQ(Boxes()[0].caption, "INFO");
    // The total goes from 100 to 120, and the box names the excess over the limit, 20.
    void* third = MemoryManager::MemAlloc(16);
    EXPECT_EQ(Boxes().back().text, "Memory Limit exceeded with 20 byte!");

    // With the flag at 0 the fourth block goes over the limit as well, but the number of boxes
    // stays at two.
    MemoryManager::SetMemLogFlag(0);
    void* quiet = MemoryManager::MemAlloc(1);
    EXPECT_EQ(Boxes().size(), 2u);
    for (void* p : {first, second, third, quiet}) MemoryManager::MemFree(p);
    MemoryManager::SetMemLimit(0);
}

TEST_F(MemoryManagerTest, FreeingMoreThanCountedWarnsOnlyForCountedFrees) {
    void* block = MemoryManager::MemAlloc(10);
    void* global = MemoryManager::GlobalMemAlloc(10);
    MemoryManager second;  // a new manager starts counting from 0
    EXPECT_EQ(MemoryManager::GetMemTotal(), 0u);
    MemoryManager::GlobalMemFree(global);
    EXPECT_TRUE(Boxes().empty());
    MemoryManager::MemFree(block);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text,
              "Too much memory freed ptr:" + Hex(static_cast<uint8_t*>(block) - 4) + " size: 14");
    // Both frees subtract 14 from a total that was restarted at 0, so the unsigned value wraps to
    // 2^32 - 28. The global free counts too; it just shows no box.
    EXPECT_EQ(MemoryManager::GetMemTotal(), uint32_t(-28));
    { MemoryManager reset; }
    // Constructing the temporary manager set the wrapped total back to 0, so its destructor had
    // nothing to report.
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(MemoryManagerTest, DestructorReportsBlocksStillAllocated) {
    void* left = nullptr;
    {
        MemoryManager inner;
        left = MemoryManager::MemAlloc(10);
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "There are still 14 byte of memory allocated!");
    MemoryManager::MemFree(left);
    {
        MemoryManager inner;
        MemoryManager::SetMemLogFlag(0);
        left = MemoryManager::MemAlloc(10);
    }
    EXPECT_EQ(Boxes().size(), 1u);
    MemoryManager::MemFree(left);
}

TEST_F(MemoryManagerTest, TraceWritesTheMemoryLogByteForByte) {
    MemoryManager::SetMemTraceFlag(1);
    void* block = MemoryManager::MemAlloc(10);
    // The log gives the address of the size word, four bytes below the pointer the caller holds.
    const std::string at = Hex(static_cast<uint8_t*>(block) - 4);
    MemoryManager::MemFree(block);
    MemoryManager::SetMemTraceFlag(0);
    // Runs with tracing off again; the exact comparison below would fail if this pair added lines.
    MemoryManager::MemFree(MemoryManager::MemAlloc(3));
    EXPECT_EQ(dir_.ReadHostFile("memory.log"),
              " 14 byte allocated at " + at + " \n  14 byte freed at " + at + " \n ");
}

TEST_F(MemoryManagerTest, MemoryStatusReportsThePhysicalMemory) {
    MemoryStatus status{};
    const uint32_t available = MemoryManager::GetMemoryStatus(&status);
    EXPECT_GT(available, 0u);
    EXPECT_EQ(status.availablePhysical, available);
    EXPECT_GE(status.totalPhysical, status.availablePhysical);
    EXPECT_GE(status.totalPageFile, status.availablePageFile);
    EXPECT_GE(status.totalVirtual, status.availableVirtual);

    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Five bytes cover indexes 0 to 4, so index 5 must keep its 6.
    MemoryManager::ZeroFill(bytes, 5);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[5], 6);
}

}  // namespace
