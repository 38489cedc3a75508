// Checks on Windows (or Wine) that the cross-built libraries work and that the system's
// DirectDraw 7 / Direct3D 7 draws an alpha-blended triangle as Direct3D 7 blends it.
// Prints what it found; exits 0 when every check passed.
#include <windows.h>
#include <ddraw.h>
#include <d3d.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Counts failed checks; main turns it into the exit code.
int g_failures = 0;

void Check(bool ok, const char *what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  // A failure is counted but never stops the run, so every later check still prints its line.
  if (!ok) ++g_failures;
}

// A 3 x 2 RGBA picture through libpng's encoder and decoder, both in memory.
void CheckPngRoundTrip() {
  const unsigned char pixels[3 * 2 * 4] = {
      255, 0, 0, 255,   0, 255, 0, 128,   0, 0, 255, 0,
      10, 20, 30, 40,   50, 60, 70, 80,   90, 100, 110, 120,
  };
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 3;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call has no buffer and only measures: it sets size to the bytes the PNG needs, which
  // then sizes file for the second call.
  bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr) && size > 0;
  std::vector<unsigned char> file(size);
  // A row stride of 0 lets libpng work the stride out from the width and the RGBA format.
  ok = ok && png_image_write_to_memory(&image, file.data(), &size, 0, pixels, 0, nullptr);

  png_image decoded{};
  decoded.version = PNG_IMAGE_VERSION;
  ok = ok && png_image_begin_read_from_memory(&decoded, file.data(), size);
  std::vector<unsigned char> back(sizeof pixels);
  if (ok) {
    // The format has to be set between begin_read and finish_read so the pixels come back as RGBA
    // whatever the file holds; the alpha values 0, 40 and 128 in the picture show that partial
    // transparency survives unchanged.
    decoded.format = PNG_FORMAT_RGBA;
    ok = decoded.width == 3 && decoded.height == 2 &&
         png_image_finish_read(&decoded, nullptr, back.data(), 0, nullptr);
  }
  ok = ok && std::equal(back.begin(), back.end(), pixels);
  std::printf("libpng %s, zlib %s, PNG of %u bytes\n", png_get_libpng_ver(nullptr), zlibVersion(),
              static_cast<unsigned>(size));
  Check(ok, "PNG encoded and decoded back unchanged");
}

// Colours are written as 0xRRGGBB, in the order of the target's masks.
const DWORD kClear = 0x336699;
// The top byte is the alpha, 0x80 = 128, so the triangle is half-transparent red.
const DWORD kTriangle = 0x80FF0000;
// kTriangle over kClear: 255 * a + c * (1 - a) per channel, a = 128 / 255.
const DWORD kBlended = 0x99334C;

struct Vertex {
  float x, y, z, rhw;
  DWORD diffuse;
};

// Clearing the pointer as well as releasing it means a second Release on the same pointer does
// nothing.
template <typename T> void Release(T *&p) {
  if (p) p->Release();
  p = nullptr;
}

bool Near(DWORD a, DWORD b, int tolerance) {
  // Only the low three bytes are compared, so the X or alpha byte never affects the result; a
  // tolerance of 1 allows one step of rounding per channel.
  for (int shift = 0; shift < 24; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(d) > tolerance) return false;
  }
  return true;
}

// Draws a half-transparent red triangle over a blue-grey clear on a 64 x 64 X8R8G8B8 target
// and reads two pixels back: one inside the triangle, one outside it.
void CheckDirect3D(HWND window) {
  IDirectDraw7 *ddraw = nullptr;
  IDirect3D7 *d3d = nullptr;
  IDirectDrawSurface7 *target = nullptr;
  IDirect3DDevice7 *device = nullptr;
  const char *deviceName = "HAL";

  HRESULT hr = DirectDrawCreateEx(nullptr, reinterpret_cast<void **>(&ddraw), IID_IDirectDraw7, nullptr);
  Check(SUCCEEDED(hr), "DirectDrawCreateEx");
  if (FAILED(hr)) return;
  hr = ddraw->SetCooperativeLevel(window, DDSCL_NORMAL);
  Check(SUCCEEDED(hr), "SetCooperativeLevel(DDSCL_NORMAL)");
  hr = ddraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void **>(&d3d));
  Check(SUCCEEDED(hr), "QueryInterface(IID_IDirect3D7)");

  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = 64;
  desc.dwHeight = 64;
  // Asking for video memory means a system without a hardware surface fails here instead of
  // falling back to system memory.
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
  desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
  desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
  desc.ddpfPixelFormat.dwRGBBitCount = 32;
  desc.ddpfPixelFormat.dwRBitMask = 0x00FF0000;
  desc.ddpfPixelFormat.dwGBitMask = 0x0000FF00;
  desc.ddpfPixelFormat.dwBBitMask = 0x000000FF;
  // If QueryInterface failed, hr still holds that failure, so the surface and device are skipped
  // and their checks fail too.
  if (SUCCEEDED(hr)) hr = ddraw->CreateSurface(&desc, &target, nullptr);
  Check(SUCCEEDED(hr), "CreateSurface(64 x 64 X8R8G8B8 render target)");
  if (SUCCEEDED(hr)) {
    // The hardware device is tried first; the software RGB device is the fallback, and deviceName
    // records which one drew.
    hr = d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device);
    if (FAILED(hr)) {
      deviceName = "RGB";
      hr = d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device);
    }
  }
  std::printf("device: %s\n", deviceName);
  Check(SUCCEEDED(hr), "CreateDevice");

  if (SUCCEEDED(hr)) {
    // The clear colour is given an opaque alpha; only its RGB bytes are compared later.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000 | kClear, 1.0f, 0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // XYZRHW vertices are already in screen pixels, with no transform. The edge from (60, 4) to
    // (4, 60) is the line x + y = 64: (16, 16) adds up to 32 and lies inside, while (56, 56) adds
    // up to 112 and lies outside.
    Vertex triangle[3] = {
        {4.0f, 4.0f, 0.5f, 1.0f, kTriangle},
        {60.0f, 4.0f, 0.5f, 1.0f, kTriangle},
        {4.0f, 60.0f, 0.5f, 1.0f, kTriangle},
    };
    hr = device->BeginScene();
    if (SUCCEEDED(hr)) {
      hr = device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, triangle, 3, 0);
      // EndScene is called only when BeginScene succeeded.
      device->EndScene();
    }
    Check(SUCCEEDED(hr), "DrawPrimitive");

    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    hr = target->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr);
    Check(SUCCEEDED(hr), "Lock");
    if (SUCCEEDED(hr)) {
      auto pixel = [&](int x, int y) {
        // Rows are lPitch bytes apart, which may be more than 64 * 4, so the row offset has to use
        // the pitch.
        const auto *row = static_cast<const unsigned char *>(locked.lpSurface) + y * locked.lPitch;
        return reinterpret_cast<const DWORD *>(row)[x] & 0xFFFFFF;
      };
      DWORD inside = pixel(16, 16), outside = pixel(56, 56);
      // The surface is unlocked as soon as both pixels have been copied out, before anything is
      // printed.
      target->Unlock(nullptr);
      std::printf("read back: inside 0x%06lX (expected 0x%06lX), outside 0x%06lX (expected 0x%06lX)\n",
                  static_cast<unsigned long>(inside), static_cast<unsigned long>(kBlended),
                  static_cast<unsigned long>(outside), static_cast<unsigned long>(kClear));
      Check(Near(inside, kBlended, 1), "blended pixel within 1 of the expected colour per channel");
      // Outside the triangle no blending took place, so the clear colour has to come back exactly,
      // with no tolerance.
      Check(outside == kClear, "pixel outside the triangle keeps the clear colour");
    }
  }
  // Objects are released in the reverse of the order they were created, and whatever was never
  // created is still null and skipped.
  Release(device);
  Release(target);
  Release(d3d);
  Release(ddraw);
}

}  // namespace

int main() {
  CheckPngRoundTrip();

  // DirectDraw's cooperative level needs a window handle, so a plain window is registered with the
  // default procedure; it is never shown.
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "QuorrelProbe";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "QuorrelProbe", "Quorrel probe", WS_OVERLAPPEDWINDOW, 0, 0, 160, 160,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  Check(window != nullptr, "CreateWindowExA");
  if (window) {
    CheckDirect3D(window);
    DestroyWindow(window);
  }
  std::printf("%s\n", g_failures ? "probe FAILED" : "probe passed");
  // The exit status is nonzero when any check failed, including ones that failed because an
  // earlier step did not succeed.
  return g_failures ? 1 : 0;
}
