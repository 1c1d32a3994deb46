// Entry point of the kernel DLL (Windows only; see Runtime/DllMain.h).
#include <Runtime/DllMain.h>
