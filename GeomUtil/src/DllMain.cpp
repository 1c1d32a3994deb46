// Entry point of GeomUtil.dll (Windows only; see Runtime/DllMain.h).
#include <Runtime/DllMain.h>
