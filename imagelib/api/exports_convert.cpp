#include "rastrel.h"
