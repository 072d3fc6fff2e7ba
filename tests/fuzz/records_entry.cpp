/*
 * Hands raw inputs to the record readers, with no GUI application.
 */
#include "fuzz_entry.h"
#include "records_fuzz.h"

void fuzzInput(const QByteArray &input) {
    fuzzRecordBytes(input);
}

const bool kFuzzNeedsGui = false;
