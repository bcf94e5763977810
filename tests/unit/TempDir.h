#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// A fresh folder below the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir()
    {
        // create_directory is false when the name is taken: try another.
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / ("vantorel-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate))
                path = candidate;
        }
        if (path.empty())
            throw std::runtime_error("no temporary folder could be made");
        // Canonical, so expectations can compare against weakly canonical results.
        path = std::filesystem::canonical(path);
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }

    std::filesystem::path Write(const std::filesystem::path& relative, const std::string& content) const
    {
        const std::filesystem::path file = path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::filesystem::path path;
};
