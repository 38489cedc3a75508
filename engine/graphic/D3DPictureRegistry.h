#pragma once
// The registry of live DirectX pictures, through which the window has them reload their
// textures after it re-created its device.
#include <cstdint>
#include <vector>

class KGraphicD3D;

// Every live DirectX picture, in order of construction; each adds and removes itself.
extern std::vector<KGraphicD3D*> g_pictures;

// Has every registered picture whose textures were lost reload itself, first to last.
void RestoreAllPictures();

// Over the process's life: how often the pictures were restored after the window re-created its
// device, and how many pictures came back from their files (after a restoration or a draw that
// found its texture lost). Scripted runs report them; nothing in the engine reads them.
extern uint64_t g_pictureRestorations;
extern uint64_t g_picturesReloaded;
