#include "engine/core/KResource.h"

#include <climits>
#include <cstdint>

#include "platform/shared/FilePosition.h"

KList<KResource> g_resourceHandlers;

KResource::KResource() : file(nullptr), sharedHandle(false), mode(0), baseOffset(0), size(0) {}

KResource::~KResource() { Close(); }

int KResource::TryOpen(const char*, KResource*) { return KResourceWrongState; }

int KResource::Open(const char* name, int openMode) {
    if (mode != 0) return KResourceWrongState;
    if (openMode != KResourceModeRead) return KResourceBadArgument;
    if (!name) return KResourceOpenFailed;

    for (KObjectListable* node = g_resourceHandlers.next; node != &g_resourceHandlers;
         node = node->next) {
        if (static_cast<KResource*>(node)->TryOpen(name, this) == KResourceOk) return KResourceOk;
    }

    file = std::fopen(name, "rb");
    if (!file) return KResourceOpenFailed;
    mode = KResourceModeRead;
    baseOffset = 0;
    size = 0;
    return KResourceOk;
}

int KResource::Seek(int origin, int offset) {
    if (mode != KResourceModeRead) return KResourceWrongState;
    // 64 bits keep base + offset from overflowing int, and reach past 2 GiB on every system.
    int failed;
    switch (origin) {
    case KSeekStart:
        failed = platform::FileSeek(file, std::int64_t(baseOffset) + offset, SEEK_SET);
        break;
    case KSeekCurrent:
        failed = platform::FileSeek(file, offset, SEEK_CUR);
        break;
    case KSeekEnd:
        if (size == 0) {
            failed = platform::FileSeek(file, offset, SEEK_END);
        } else {
            failed = platform::FileSeek(file, std::int64_t(baseOffset) + size - offset, SEEK_SET);
        }
        break;
    default:
        return KResourceBadArgument;
    }
    // A refused seek leaves the position where it was; reading on from there would hand back
    // the wrong bytes as if nothing had happened.
    return failed ? KResourceReadFailed : KResourceOk;
}

int KResource::Tell(int* position) {
    if (mode != KResourceModeRead) return KResourceWrongState;
    std::int64_t at = platform::FileTell(file);
    if (at < 0) return KResourceReadFailed;
    std::int64_t relative = at - baseOffset;
    if (relative > INT_MAX || relative < INT_MIN) return KResourceReadFailed;
    *position = int(relative);
    return KResourceOk;
}

int KResource::Read(void* buffer, int bytes) {
    if (mode == 0) return KResourceWrongState;
    if (mode != KResourceModeRead) return KResourceWrongMode;
    // A negative count would turn into a huge size_t and overrun the buffer.
    if (bytes <= 0) return KResourceReadFailed;
    size_t got = std::fread(buffer, 1, size_t(bytes), file);
    return got == size_t(bytes) ? KResourceOk : KResourceReadFailed;
}

void KResource::Close() {
    if (mode == 0) return;
    if (!sharedHandle && file) std::fclose(file);
    file = nullptr;
    sharedHandle = false;
    mode = 0;
    baseOffset = 0;
    size = 0;
}
