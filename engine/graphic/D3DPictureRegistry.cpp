#include "engine/graphic/D3DPictureRegistry.h"

#include "engine/graphic/KGraphicD3D.h"

std::vector<KGraphicD3D*> g_pictures;
uint64_t g_pictureRestorations = 0;
uint64_t g_picturesReloaded = 0;

void RestoreAllPictures() {
    ++g_pictureRestorations;
    // By index, reading the registry again each time: a reload may not move the entries, but
    // nothing here relies on that.
    for (size_t i = 0; i < g_pictures.size(); ++i)
        g_pictures[i]->RestoreIfLost();
}
