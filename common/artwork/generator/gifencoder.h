#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Writes frames as one endlessly looping GIF animation (Qt reads GIF but cannot write it).
// Fully transparent pixels stay transparent; the frames share one palette.
class GifEncoder
{
public:
    // Fails when the frames differ in size or the file cannot be written; errorString() says why.
    bool write(const QString &fileName, const QList<QImage> &frames, int frameDelayMs);
    QString errorString() const { return m_error; }

private:
    QString m_error;
};
