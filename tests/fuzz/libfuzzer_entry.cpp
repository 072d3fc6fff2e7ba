// libFuzzer entry point, built only with clang (-DOSTREL_LIBFUZZER=ON).
#include "records_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzRecordBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
