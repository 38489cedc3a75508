#pragma once
// Settings of the software device's speed. Neither changes a single pixel: every combination
// draws exactly what the reference rasteriser draws.
namespace d3d7 {

enum class InstructionSet { Auto, Sse2, Avx2, Avx512 };

// The span loops' instruction set from now on. Auto takes the widest the processor has: AVX-512
// (with its byte and word instructions), else AVX2, else SSE2. False (and nothing changes) when
// the processor lacks the set asked for.
bool SetInstructionSet(InstructionSet set);
// The set in use, never Auto. Read once per draw.
InstructionSet ActiveInstructionSet();

// How many threads draw a device's frame, the calling thread included; 1 draws on the calling
// thread alone, 0 (the default) means one per processor core. Takes effect at the next frame.
void SetWorkerThreads(int threads);
// The thread count in use: at least 1.
int WorkerThreads();

// The level-2 cache of one core, in bytes, that the device sizes its bands of rows by: a band's
// rows take at most half of it, the rest is left to the texture and the draw lists. 0 (the
// default) sizes nothing: one band per thread, which measured no slower on a processor with
// 1 MiB per core. Takes effect at the next frame.
void SetCacheBytes(long bytes);
long CacheBytes();

// How many frames may be handed over and not yet shown: 0 draws each scene on the calling thread
// at EndScene and shows each frame as it is presented (nothing queued); 1 draws on the device's
// thread but shows each frame before its present returns; 2 (the default) shows a frame at the
// next present, so that the program builds one frame while the device draws the last.
void SetQueuedFrames(int frames);
int QueuedFrames();

} // namespace d3d7
