/*
 * Decodes with a new decoder on each call, so no state carries over; ConvertInitialBom keeps a
 * leading U+FEFF.
 */
#include "qt/common/QtText.h"

#include <QByteArrayView>
#include <QStringDecoder>

QString Utf8ToQString(std::string_view utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}
