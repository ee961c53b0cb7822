/*
 * Swaps in a Qt message handler that appends each message text to one static list, dropping type
 * and context, and puts the earlier handler back on destruction.
 */
#include "logcapture.h"

#include <QtGlobal>

namespace {

QStringList &capturedMessages()
{
    static QStringList messages;
    return messages;
}

QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages().append(message);
}

} // namespace

LogCapture::LogCapture()
{
    capturedMessages().clear();
    previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
}

QStringList LogCapture::messages()
{
    return capturedMessages();
}
