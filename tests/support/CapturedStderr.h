#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// What the program writes on its standard error while this lives (the
// descriptor itself, so Qt's warnings and fprintf alike), kept in an
// unnamed temporary file and given back by text().
class CapturedStderr {
public:
    CapturedStderr()
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        file_ = std::tmpfile();
        if (file_)
            ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~CapturedStderr()
    {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
        if (file_)
            std::fclose(file_);
    }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    QString text() const
    {
        std::fflush(stderr);
        if (!file_)
            return {};
        QByteArray bytes;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(::fileno(file_), buffer, sizeof(buffer), at);
            if (got <= 0)
                break;
            bytes.append(buffer, got);
            at += got;
        }
        return QString::fromLocal8Bit(bytes);
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};
