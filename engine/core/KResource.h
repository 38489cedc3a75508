#pragma once
#include <cstdio>

#include "engine/core/KList.h"
#include "engine/core/KObjectListable.h"

enum KResourceResult : int {
    KResourceOk = 0,
    KResourceWrongState = 100,
    KResourceWrongMode = 101,
    KResourceBadArgument = 102,
    KResourceOpenFailed = 104,
    KResourceReadFailed = 106,
};

enum KResourceMode : int {
    KResourceModeRead = 1000,
};

enum KSeek : int {
    KSeekStart = 0,
    KSeekCurrent = 1,
    KSeekEnd = 2,
};

// Read-only access to a named file, or to a part of a container file served by a handler.
// Every operation reports one of the KResourceResult codes; nothing throws. A whole file:
// Open(name, KResourceModeRead), Seek(KSeekEnd, 0), Tell(&size), Seek(KSeekStart, 0),
// Read(buffer, size); the destructor closes it.
class KResource : public KObjectListable {
public:
    KResource();
    ~KResource() override;

    KResource(const KResource&) = delete;
    KResource& operator=(const KResource&) = delete;

    // A handler's attempt to open name into resource; 0 when it did. The plain resource serves
    // nothing.
    virtual int TryOpen(const char* name, KResource* resource);

    // openMode: KResourceModeRead, the only mode. Relative names are from the working directory.
    int Open(const char* name, int openMode);
    // origin: a KSeek. Fails with KResourceReadFailed when the file refuses the position (before
    // the start), which stays where it was.
    int Seek(int origin, int offset);
    // Fails with KResourceReadFailed when the position does not fit an int (files of 2 GiB
    // and more), rather than handing back a truncated length.
    int Tell(int* position);
    // Exactly bytes bytes, or KResourceReadFailed.
    int Read(void* buffer, int bytes);
    void Close();

    // Handlers fill these in from TryOpen.
    FILE* file;
    bool sharedHandle;
    int mode;
    int baseOffset;
    int size;
};

// Offered every name before the file system; no handler is registered in this program.
extern KList<KResource> g_resourceHandlers;
