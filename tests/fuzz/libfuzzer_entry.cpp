// libFuzzer entry point, built only with clang (-DOSTREL_LIBFUZZER=ON).
#include "fuzz_app.h"
#include "fuzz_entry.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // The readers' debug lines would cost more than the readers.
    QLoggingCategory::setFilterRules(QStringLiteral("ostrel.*.debug=false"));
    static int appArgc = 1;
    static char *appArgv[] = {(*argv)[0], nullptr};
    static const auto app = makeFuzzApplication(appArgc, appArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzInput(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
