// vardeck-sample ROOT [--units N] [--seed S] [--upper-case]
// Writes a synthetic database into ROOT/data and ROOT/divr, for benchmarks.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/failure.h"
#include "sample/sample_database.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vardeck-sample ROOT [--units N] [--seed S] [--upper-case]\n");
    return 2;
}

// Only plain decimal text passes. strtoull alone would skip leading blanks and accept a sign,
// turning "-1" into a huge value, so the first character must be a digit; `end` must reach the
// closing NUL, which rejects "12x".
bool ParseNumber(const char* text, unsigned long long& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *text >= '0' && *text <= '9' && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    vardeck::SampleOptions options;
    const char* root = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        unsigned long long value = 0;
        if (argument == "--upper-case") {
            options.upperCaseNames = true;
        } else if (argument == "--units" && i + 1 < argc && ParseNumber(argv[i + 1], value) &&
                   value <= vardeck::kMaxSampleUnits) {
            // The limit was tested on the wide value, before this narrowing cast, which would turn
            // 4294967297 into 1.
            options.units = static_cast<int>(value);
            ++i;
        } else if (argument == "--seed" && i + 1 < argc && ParseNumber(argv[i + 1], value)) {
            options.seed = value;
            ++i;
        } else if (!root && !argument.starts_with("-")) {
            root = argv[i];
        } else {
            // An option whose number is missing or malformed also ends here: it starts with "-",
            // so it cannot pass as ROOT, and neither can a second path.
            return Usage();
        }
    }
    if (!root) return Usage();
    try {
        vardeck::WriteSampleDatabase(root, options);
    } catch (const vardeck::Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
