// A library that leaves a mark when it is loaded: it makes the file that QUAVIX_TEST_MARK
// names. The tests show with it that a library was never loaded.

#include <cstdlib>
#include <fstream>

namespace {

struct Mark {
    Mark()
    {
        if (const char* path = std::getenv("QUAVIX_TEST_MARK"))
            std::ofstream(path) << "loaded\n";
    }
};

const Mark mark;

}  // namespace
