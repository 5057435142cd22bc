// A Wirelane.dll without a Version call, for the driver list's fallback.
extern "C" __attribute__((visibility("default"))) int OpenPort(int, int)
{
    return 0;
}
