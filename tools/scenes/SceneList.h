#pragma once
// The scenes, one file each; SceneRegistry.cpp lists them in this order.
#include "tools/scenes/Scene.h"

SceneInfo SpritesScene();
SceneInfo BlitsScene();
SceneInfo RotozoomScene();
SceneInfo QuadsScene();
SceneInfo PrimitivesScene();
SceneInfo TextScene();
SceneInfo UploadScene();
SceneInfo ReadbackScene();
SceneInfo ScreenPicturesScene();
