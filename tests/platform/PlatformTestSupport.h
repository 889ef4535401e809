#pragma once
// Shared set-up of the platform tests: a fresh working folder, recorded
// message boxes, a clean error report and fresh platform state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrorHandler.h"
#include "MemoryManager.h"
#include "TempFolder.h"

struct RecordedBox {
    std::string text;
    std::string caption;
};

inline std::vector<RecordedBox>& RecordedBoxes() {
    static std::vector<RecordedBox> boxes;
    return boxes;
}

inline int RecordBox(void*, const char* text, const char* caption, BoxIcon) {
    RecordedBoxes().push_back({text ? text : "", caption ? caption : ""});
    return kBoxOk;
}

class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RecordedBoxes().clear();
        SetMessageBoxHandler(RecordBox);
        manager_ = std::make_unique<MemoryManager>();
        ErrorCode = 0;
    }
    void TearDown() override {
        // Every test gives back what it allocated and closes what it opened.
        EXPECT_EQ(MemoryManager::GetMemTotal(), 0u);
        EXPECT_EQ(FileManager::GetOpenFileCount(), 0);
        MemoryManager::SetMemLogFlag(0);
        manager_.reset();
        SetMessageBoxHandler(nullptr);
    }
    std::vector<RecordedBox>& Boxes() { return RecordedBoxes(); }

    TempFolder dir_;
    std::unique_ptr<MemoryManager> manager_;
};
