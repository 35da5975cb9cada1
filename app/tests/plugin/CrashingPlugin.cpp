// A plug-in whose start crashes, for the test that the crash report names the library being
// loaded. It lives in a folder of its own and is never installed beside the program.

#define CRASHING_EXPORT extern "C" __attribute__((visibility("default")))

CRASHING_EXPORT unsigned int GetPluginVersion()
{
    return 1;
}

CRASHING_EXPORT void InitPlugins()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}
