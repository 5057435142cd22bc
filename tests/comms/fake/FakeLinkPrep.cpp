// A stand-in for LinkPrep in the USB adapter tests: it writes its arguments,
// one a line, to the file TARVIX_FAKE_LINKPREP_LOG names and ends with the
// exit code TARVIX_FAKE_LINKPREP_EXIT gives (0 without it).
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (const char* log = std::getenv("TARVIX_FAKE_LINKPREP_LOG")) {
        if (FILE* file = std::fopen(log, "w")) {
            for (int i = 1; i < argc; ++i)
                std::fprintf(file, "%s\n", argv[i]);
            std::fclose(file);
        }
    }
    const char* code = std::getenv("TARVIX_FAKE_LINKPREP_EXIT");
    return code ? std::atoi(code) : 0;
}
