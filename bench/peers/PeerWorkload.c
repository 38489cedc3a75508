#include "PeerWorkload.h"

#include <png.h>
#include <stdlib.h>
#include <string.h>

int CompareDoubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

GLuint LoadSheet(const char* path, int* width, int* height) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return 0;
    image.format = PNG_FORMAT_RGBA;
    png_bytep pixels = malloc(PNG_IMAGE_SIZE(image));
    if (!pixels || !png_image_finish_read(&image, NULL, pixels, 0, NULL)) {
        free(pixels);
        return 0;
    }
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)image.width, (GLsizei)image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels);
    *width = (int)image.width;
    *height = (int)image.height;
    free(pixels);
    return texture;
}

void Move(Sprite* s) {
    s->x += s->dx;
    if (s->x >= kWidth - kSize) s->dx = -1;
    else if (s->x <= 0) s->dx = 1;
    s->y += s->dy;
    if (s->y >= kHeight - kSize) s->dy = -1;
    else if (s->y <= 0) s->dy = 1;
}
