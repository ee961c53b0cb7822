#pragma once

#include <sys/resource.h>

// While it lives, no file of this process can grow past the given size: a write beyond it
// fails ("File too large"), as a write to a full disk does ("No space left on device"), so a
// settings file cannot be saved. SIGXFSZ, which such a write raises, is ignored meanwhile.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();

    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit m_original {};
    void (*m_originalHandler)(int) = nullptr;
};
