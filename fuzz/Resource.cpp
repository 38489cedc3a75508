// KResource driven by the input: the first bytes become a file, the rest a sequence of opens,
// seeks, tells, reads and closes on it. A model of the file position says what each call must
// answer and, for reads, which bytes must arrive.
//
// Input: content length (2 bytes, little-endian, cut to what follows), the content, then up to
// 256 operations of one code byte each and their operands; missing operand bytes read as 0.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KResource.h"
#include "fuzz/Fail.h"
#include "fuzz/TempInputFile.h"

namespace {

using fuzz::Fail;

class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : at(data), end(data + size) {}
    bool AtEnd() const { return at == end; }
    size_t Left() const { return size_t(end - at); }
    uint8_t Byte() { return at < end ? *at++ : 0; }
    uint16_t Le16() {
        const uint16_t low = Byte();
        return uint16_t(low | Byte() << 8);
    }
    uint32_t Le32() {
        const uint32_t low = Le16();
        return low | uint32_t(Le16()) << 16;
    }
    const uint8_t* Take(size_t count) {
        const uint8_t* start = at;
        at += count;
        return start;
    }

private:
    const uint8_t* at;
    const uint8_t* end;
};

// What the file holds and where a plain-file resource stands in it.
struct Model {
    std::vector<uint8_t> content;
    bool open = false;
    long position = 0; // may lie past the end: seeking there is allowed, reading fails

    long Size() const { return long(content.size()); }
    // fseek refuses a negative position, and Seek reports it.
    bool MoveTo(long target) {
        if (target < 0) return false;
        position = target;
        return true;
    }
};

void Expect(int got, int expected, const char* what) {
    if (got != expected) {
        std::fprintf(stderr, "%s answered %d, expected %d\n", what, got, expected);
        Fail(what);
    }
}

void DoRead(KResource& resource, Model& model, int bytes) {
    std::vector<uint8_t> buffer(size_t(bytes > 0 ? bytes : 0)); // exactly the size asked for
    const int result = resource.Read(buffer.data(), bytes);
    if (!model.open) return Expect(result, KResourceWrongState, "Read on a closed resource");
    if (bytes <= 0) return Expect(result, KResourceReadFailed, "Read of no bytes");

    const long available = model.position < model.Size() ? model.Size() - model.position : 0;
    const long arrived = bytes < available ? bytes : available;
    Expect(result, arrived == bytes ? KResourceOk : KResourceReadFailed, "Read");
    if (arrived > 0 && std::memcmp(buffer.data(), model.content.data() + model.position, size_t(arrived)) != 0)
        Fail("Read delivers the file's bytes from the read position");
    model.position += arrived;
}

void DoSeek(KResource& resource, Model& model, int origin, int offset) {
    const int result = resource.Seek(origin, offset);
    if (!model.open) return Expect(result, KResourceWrongState, "Seek on a closed resource");
    bool moved;
    switch (origin) {
    case KSeekStart: moved = model.MoveTo(offset); break;
    case KSeekCurrent: moved = model.MoveTo(model.position + offset); break;
    case KSeekEnd: moved = model.MoveTo(model.Size() + offset); break;
    default: return Expect(result, KResourceBadArgument, "Seek from an unknown origin");
    }
    Expect(result, moved ? KResourceOk : KResourceReadFailed, "Seek");
}

void DoTell(KResource& resource, const Model& model) {
    int position = -12345;
    const int result = resource.Tell(&position);
    const int expected = !model.open                 ? KResourceWrongState
                         : model.position > INT_MAX ? KResourceReadFailed
                                                    : KResourceOk;
    Expect(result, expected, "Tell");
    if (expected == KResourceOk ? position != model.position : position != -12345)
        Fail("Tell stores the read position on success and nothing on failure");
}

void DoOpen(KResource& resource, Model& model, const char* name, int mode, int expectedWhenClosed) {
    const int result = resource.Open(name, mode);
    if (model.open) return Expect(result, KResourceWrongState, "Open of an open resource");
    Expect(result, expectedWhenClosed, "Open");
    if (result == KResourceOk) {
        model.open = true;
        model.position = 0;
    }
}

// How the settings reader and the picture loaders read a whole file.
void DoReadWholeFile(KResource& resource, Model& model) {
    DoSeek(resource, model, KSeekEnd, 0);
    int length = 0;
    if (resource.Tell(&length) != KResourceOk) return;
    if (length != model.Size()) Fail("the read-whole-file sequence measures the file");
    DoSeek(resource, model, KSeekStart, 0);
    DoRead(resource, model, length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::TempInputFile file;
    InputReader input(data, size);
    Model model;
    size_t length = input.Le16();
    if (length > input.Left()) length = input.Left();
    const uint8_t* content = input.Take(length);
    model.content.assign(content, content + length);
    const char* name = file.Write(content, length);
    const std::string missing = std::string(name) + ".missing";

    KResource resource;
    for (int step = 0; step < 256 && !input.AtEnd(); ++step) {
        switch (input.Byte() % 8) {
        case 0: DoRead(resource, model, int16_t(input.Le16())); break;
        case 1: {
            const int origin = int8_t(input.Byte());
            DoSeek(resource, model, origin, int32_t(input.Le32()));
            break;
        }
        case 2: DoTell(resource, model); break;
        case 3:
            resource.Close();
            model.open = false;
            break;
        case 4: DoOpen(resource, model, name, KResourceModeRead, KResourceOk); break;
        case 5: {
            const int mode = int32_t(input.Le32());
            DoOpen(resource, model, name, mode, mode == KResourceModeRead ? KResourceOk : KResourceBadArgument);
            break;
        }
        case 6: DoOpen(resource, model, missing.c_str(), KResourceModeRead, KResourceOpenFailed); break;
        case 7: DoReadWholeFile(resource, model); break;
        }
        if ((resource.mode == KResourceModeRead) != model.open) Fail("the resource is open exactly after a successful Open");
        if (!model.open && resource.file != nullptr) Fail("a closed resource holds no file");
    }
    return 0;
}
