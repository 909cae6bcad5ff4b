/* librastrel: reads some forty image file types, fits pictures to the screen as
 * wallpaper bitmaps and makes thumbnails. Plain C interface; no C++ exception
 * crosses it. A failed call leaves the error's class name and message for the
 * calling thread (GetLastErrorClass, GetLastErrorMessage); every call clears them
 * first. */
#ifndef RASTREL_H
#define RASTREL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RASTREL_API __attribute__((visibility("default")))

/* An owned picture; whoever holds it releases it with FreeBitmap. */
typedef struct RastrelBitmap* BitmapHandle;

/* One-byte boolean (1 true, 0 false) and 32-bit boolean (0 false, -1 true). */
typedef uint8_t RastrelBool8;
typedef int32_t RastrelBool32;

RASTREL_API int32_t GetFormatCount(void);
RASTREL_API RastrelBool8 GetFormatInfo(int32_t index, char* extension, char* description);
RASTREL_API RastrelBool8 LoadImage(const char* fileName, BitmapHandle* bitmap);

RASTREL_API RastrelBool32 ConvertToWallpaper(const char* fileName, int32_t largeViewType,
                                             int32_t smallViewType, int32_t filter,
                                             int32_t backColor, int32_t useWorkArea,
                                             BitmapHandle* bitmap);
RASTREL_API RastrelBool32 ConvertToWallpaperEx(const char* fileName, const char* outFileName,
                                               int32_t largeViewType, int32_t smallViewType,
                                               int32_t filter, int32_t backColor,
                                               int32_t useWorkArea);
/* ConvertToWallpaperEx for a screen of screenWidth x screenHeight with the
 * given work area (right and bottom exclusive, in the screen's own
 * coordinates, used when useWorkArea is non-zero) instead of the display's:
 * one monitor of several, or all of them as one. */
RASTREL_API RastrelBool32 ConvertToWallpaperForScreen(
    const char* fileName, const char* outFileName, int32_t largeViewType, int32_t smallViewType,
    int32_t filter, int32_t backColor, int32_t useWorkArea, int32_t screenWidth,
    int32_t screenHeight, int32_t workLeft, int32_t workTop, int32_t workRight, int32_t workBottom);

RASTREL_API RastrelBool8 GetThumbnail(BitmapHandle* bitmap, int32_t width, int32_t height,
                                      int32_t filter);
RASTREL_API RastrelBool8 GetThumbnailEx(BitmapHandle* bitmap, int32_t width, int32_t height,
                                        int32_t largeViewType, int32_t smallViewType,
                                        int32_t filter, int32_t backColor);
RASTREL_API RastrelBool8 LoadThumbnailEx(const char* fileName, int32_t width, int32_t height,
                                         int32_t largeViewType, int32_t smallViewType,
                                         int32_t filter, int32_t backColor, BitmapHandle* bitmap);

/* Added for this platform. */
RASTREL_API void FreeBitmap(BitmapHandle bitmap);
RASTREL_API RastrelBool8 GetBitmapInfo(BitmapHandle bitmap, int32_t* width, int32_t* height,
                                       int32_t* bitsPerPixel);
/* Copies the picture as 32-bit blue-green-red-alpha rows of `stride` bytes,
 * palettes expanded. */
RASTREL_API RastrelBool8 CopyBitmapPixels(BitmapHandle bitmap, void* dest, int32_t stride);
/* The same for rows firstRow .. firstRow + rowCount - 1 only, so that a large
 * picture can be copied a band at a time. */
RASTREL_API RastrelBool8 CopyBitmapRows(BitmapHandle bitmap, int32_t firstRow, int32_t rowCount,
                                        void* dest, int32_t stride);
RASTREL_API const char* GetLastErrorClass(void);
RASTREL_API const char* GetLastErrorMessage(void);
/* The picture's size as LoadImage would give it (a JPEG turned by its EXIF
 * orientation), read from the file's header where the format keeps it there,
 * else by decoding the file. */
RASTREL_API RastrelBool8 GetImageFileSize(const char* fileName, int32_t* width, int32_t* height);

#ifdef __cplusplus
}
#endif

#endif /* RASTREL_H */
