/* A stand-in for the image library that checks how the engine calls it: each
 * call appends its arguments to the file named by KESTRINE_TEST_CALLS and
 * writes a small file at the output path. A picture whose name contains
 * "unreadable" fails, as the real library does for a file it cannot read. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Whether the last picture was one the stand-in found no screen for. */
static int lastWithoutScreen;

/* One line a call, written at once, so calls made at the same time stay whole. */
static int32_t convert(const char* prefix, const char* fileName, const char* outFileName,
                       int32_t large, int32_t small, int32_t filter, int32_t back,
                       int32_t workArea) {
    lastWithoutScreen = strstr(fileName, "noscreen") != NULL;
    const char* log = getenv("KESTRINE_TEST_CALLS");
    if (log) {
        FILE* f = fopen(log, "a");
        if (f) {
            fprintf(f, "%s%s|%s|%d|%d|%d|%d|%d\n", prefix, fileName, outFileName, large, small,
                    filter, back, workArea);
            fclose(f);
        }
    }
    if (strstr(fileName, "unreadable") || strstr(fileName, "noscreen")) return 0;
    FILE* out = fopen(outFileName, "wb");
    if (!out) return 0;
    fputs("BM", out);
    fclose(out);
    return -1;
}

__attribute__((visibility("default"))) int32_t ConvertToWallpaperEx(const char* fileName,
                                                                    const char* outFileName,
                                                                    int32_t large, int32_t small,
                                                                    int32_t filter, int32_t back,
                                                                    int32_t workArea) {
    return convert("", fileName, outFileName, large, small, filter, back, workArea);
}

__attribute__((visibility("default"))) const char* GetLastErrorMessage(void) {
    return lastWithoutScreen ? "stand-in found no screen" : "stand-in refused the picture";
}

__attribute__((visibility("default"))) const char* GetLastErrorClass(void) {
    return lastWithoutScreen ? "EDisplayError" : "EInvalidGraphic";
}

__attribute__((visibility("default"))) int32_t ConvertToWallpaperForScreen(
    const char* fileName, const char* outFileName, int32_t large, int32_t small, int32_t filter,
    int32_t back, int32_t workArea, int32_t width, int32_t height, int32_t left, int32_t top,
    int32_t right, int32_t bottom) {
    char prefix[128];
    snprintf(prefix, sizeof prefix, "screen %dx%d %d,%d,%d,%d|", width, height, left, top, right,
             bottom);
    return convert(prefix, fileName, outFileName, large, small, filter, back, workArea);
}

/* Sizes by name: "tall" 600x800, "square" 700x700, "nosize" none, else 800x600.
 * Each question is logged in the file KESTRINE_TEST_SIZES names. */
__attribute__((visibility("default"))) uint8_t GetImageFileSize(const char* fileName,
                                                                int32_t* width, int32_t* height) {
    const char* log = getenv("KESTRINE_TEST_SIZES");
    if (log) {
        FILE* f = fopen(log, "a");
        if (f) {
            fprintf(f, "%s\n", fileName);
            fclose(f);
        }
    }
    if (strstr(fileName, "nosize")) return 0;
    *width = strstr(fileName, "tall") ? 600 : strstr(fileName, "square") ? 700 : 800;
    *height = strstr(fileName, "tall") ? 800 : strstr(fileName, "square") ? 700 : 600;
    return 1;
}
