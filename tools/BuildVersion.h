#pragma once
// The program's version as the build found it: `git describe --tags --always --dirty` of the
// source, or the project's version marked "(not built from git)".
const char* BuildVersion();
