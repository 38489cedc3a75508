// Picking a span loop from the instruction set in use.
#include "platform/d3d7/SpanLoops.h"

namespace d3d7::spans {

SpanFn PickSpan(PixelFormat target, Blend s, Blend d, Kind k, Source src, InstructionSet set) {
    switch (set) {
    case InstructionSet::Avx512:
        return PickSpanAvx512(target, s, d, k, src);
    case InstructionSet::Avx2:
        return PickSpanAvx2(target, s, d, k, src);
    default:
        return PickSpanSse2(target, s, d, k, src);
    }
}

// Prepared spans have no AVX-512 loops of their own: AVX2's serve that set too.
PreparedSpanFn PickPreparedSpan(PixelFormat target, Blend d, InstructionSet set) {
    if (set == InstructionSet::Avx2 || set == InstructionSet::Avx512) return PickPreparedSpanAvx2(target, d);
    return PickPreparedSpanSse2(target, d);
}

} // namespace d3d7::spans
