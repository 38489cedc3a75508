#pragma once
// Captures what a test's code writes to standard error.

#include <cstdio>
#include <string>

#include <unistd.h>

// What is written to standard error meanwhile, through a pipe, so that it works where files
// may not grow.
class StandardErrorPipe {
public:
    StandardErrorPipe() {
        std::fflush(stderr);
        if (pipe(ends) != 0) return;
        saved = dup(2);
        dup2(ends[1], 2);
    }
    ~StandardErrorPipe() { Take(); }
    std::string Take() {
        if (saved < 0) return said;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
        close(ends[1]);
        char buffer[4096];
        ssize_t got;
        while ((got = read(ends[0], buffer, sizeof buffer)) > 0) said.append(buffer, size_t(got));
        close(ends[0]);
        return said;
    }

private:
    int ends[2] = {-1, -1};
    int saved = -1;
    std::string said;
};
