/* A library in the image library's place that lacks the conversion export. */
__attribute__((visibility("default"))) int GetFormatCount(void) { return 0; }
