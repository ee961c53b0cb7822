/*
 * Lowers the soft file-size limit and ignores SIGXFSZ for its lifetime; the destructor restores
 * the original limit and signal handler.
 */
#include "filesizelimit.h"

#include <csignal>

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_original);
    m_originalHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = m_original;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_original);
    std::signal(SIGXFSZ, m_originalHandler);
}
