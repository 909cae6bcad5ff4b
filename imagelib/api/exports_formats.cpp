#include "rastrel.h"

extern "C" {

int32_t GetFormatCount(void) { return 39; }

}
