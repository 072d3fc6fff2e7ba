#pragma once

#include <QByteArray>
#include <QJsonValue>

// Feeds one input to every record's fromJson: the root and every object
// nested in it. A type error is an expected outcome; anything else that
// escapes (another exception, a broken invariant) is a finding.
void fuzzRecordBytes(const QByteArray &bytes);
void fuzzRecordValue(const QJsonValue &value);
