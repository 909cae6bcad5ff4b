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

__attribute__((visibility("default"))) int32_t ConvertToWallpaperEx(const char* fileName,
                                                                    const char* outFileName,
                                                                    int32_t large, int32_t small,
                                                                    int32_t filter, int32_t back,
                                                                    int32_t workArea) {
    lastWithoutScreen = strstr(fileName, "noscreen") != NULL;
    const char* log = getenv("KESTRINE_TEST_CALLS");
    if (log) {
        FILE* f = fopen(log, "a");
        if (f) {
            fprintf(f, "%s|%s|%d|%d|%d|%d|%d\n", fileName, outFileName, large, small, filter, back,
                    workArea);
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
    const char* log = getenv("KESTRINE_TEST_CALLS");
    if (log) {
        FILE* f = fopen(log, "a");
        if (f) {
            fprintf(f, "screen %dx%d %d,%d,%d,%d|", width, height, left, top, right, bottom);
            fclose(f);
        }
    }
    return ConvertToWallpaperEx(fileName, outFileName, large, small, filter, back, workArea);
}
