/*
 * A thread started by the constructor reads each path in turn, over and over, until stop raises
 * the flag; stop then waits up to ten seconds for the thread to end.
 */
#include "concurrentreader.h"

#include <QDomDocument>
#include <QFile>
#include <QThread>

ConcurrentReader::ConcurrentReader(const QStringList &paths)
{
    thread_.reset(QThread::create([this, paths] {
        while (!stop_) {
            for (const QString &path : paths) {
                QFile file(path);
                QDomDocument document;
                // A failed open or a failed parse is counted as bad, and it is still counted in
                // reads_.
                if (!file.open(QIODevice::ReadOnly) || !document.setContent(file.readAll()))
                    ++badReads_;
                ++reads_;
            }
        }
    }));
    thread_->start();
}

ConcurrentReader::~ConcurrentReader()
{
    stop();
}

bool ConcurrentReader::stop()
{
    stop_ = true;
    return thread_->wait(10000);
}
