#pragma once
// A file of this process's own in the temporary folder that holds the current fuzz input, for
// code that reads by file name. Made once, rewritten for every input, removed at exit; parallel
// fuzzers each get their own.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

class TempInputFile {
public:
    TempInputFile() {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/quorrel-fuzz-XXXXXX";
        int descriptor = mkstemp(pattern.data());
        if (descriptor < 0) {
            std::perror("mkstemp");
            std::abort();
        }
        close(descriptor);
        path = pattern;
    }
    ~TempInputFile() { std::remove(path.c_str()); }

    TempInputFile(const TempInputFile&) = delete;
    TempInputFile& operator=(const TempInputFile&) = delete;

    // Replaces the file's content; a failed write stops the fuzzer rather than testing a stale file.
    const char* Write(const uint8_t* data, size_t size) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
            std::perror(path.c_str());
            std::abort();
        }
        return path.c_str();
    }

private:
    std::string path;
};

} // namespace fuzz
