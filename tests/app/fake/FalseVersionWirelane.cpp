// A Wirelane.dll whose Version call answers false, for the About box's
// driver list.
extern "C" __attribute__((visibility("default"))) int Version(char*, char*, char*, char*, int)
{
    return 0;
}
