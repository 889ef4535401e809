#pragma once
// A fresh working folder for one test: names resolve against it while the
// object lives, and it is removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PathResolver.h"

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessarion-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        path_ = made ? made : "";
        previous_ = tnfs::WorkingFolder();
        tnfs::SetWorkingFolder(path_);
    }
    ~TempFolder() {
        tnfs::SetWorkingFolder(previous_);
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string HostPath(const std::string& relative) const { return path_ + "/" + relative; }

    // Test set-up writes directly to the host, independent of the resolver.
    void WriteHostFile(const std::string& relative, const std::string& bytes) const {
        auto full = std::filesystem::path(HostPath(relative));
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
    }
    std::string ReadHostFile(const std::string& relative) const {
        std::ifstream in(HostPath(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool HostExists(const std::string& relative) const {
        return std::filesystem::exists(HostPath(relative));
    }

private:
    std::string path_;
    std::string previous_;
};
