#pragma once

#include <QByteArray>

// What a picked file holds, read from its bytes (its name can say anything):
// a picture of a kind the picture picker offers (JPEG, PNG, GIF, BMP, WebP,
// TIFF), or a video.
bool isPictureContent(const QByteArray &bytes);
bool isVideoContent(const QByteArray &bytes);
