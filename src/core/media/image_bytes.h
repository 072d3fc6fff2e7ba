#pragma once

#include <QByteArray>
#include <QImage>

// Decodes a downloaded picture. A PNG or JPEG named by its first bytes is
// read by its own reader alone: finding the format from the content asks
// every image plugin, which loads them all. Bytes that reader refuses go the
// general way.
QImage decodeImageBytes(const QByteArray &bytes);
