/*
 * Keeps the user's wording for file errors in a replaceable set and picks from it by error number.
 * Reading and installing go through the same holder, so a lookup after a language switch uses the
 * new set, while a string already returned keeps its old wording.
 */
#include "common/FileReasonTexts.h"

#include "common/TextsInForce.h"

#include <cerrno>

std::span<const FileReasonTexts::Key> FileReasonTexts::keys()
{
    // Pointers to members rather than strings, so one table serves whichever set the caller reads
    // or fills. It is static because the returned span only refers to it. A new text needs a row
    // here to be reachable by key.
    static const Key all[] = {
        {"NotRegularFile", &FileReasonTexts::NotRegularFile},
        {"FileTooLarge", &FileReasonTexts::FileTooLarge},
        {"NoSuchFile", &FileReasonTexts::NoSuchFile},
        {"AccessDenied", &FileReasonTexts::AccessDenied},
        {"IsFolder", &FileReasonTexts::IsFolder},
        {"NotFolder", &FileReasonTexts::NotFolder},
        {"DiskFull", &FileReasonTexts::DiskFull},
        {"ReadOnlyFileSystem", &FileReasonTexts::ReadOnlyFileSystem},
        {"InputOutputError", &FileReasonTexts::InputOutputError},
        {"TooManyOpenFiles", &FileReasonTexts::TooManyOpenFiles},
        {"NameTooLong", &FileReasonTexts::NameTooLong},
        {"TooManyLinks", &FileReasonTexts::TooManyLinks},
        {"FileBusy", &FileReasonTexts::FileBusy},
        {"OutOfMemory", &FileReasonTexts::OutOfMemory},
        {"FileTooLargeForFileSystem", &FileReasonTexts::FileTooLargeForFileSystem},
        {"FileSystemGone", &FileReasonTexts::FileSystemGone},
    };
    return all;
}

std::shared_ptr<const FileReasonTexts> fileReasonTexts()
{
    return textsInForce<FileReasonTexts>().get();
}

void setFileReasonTexts(const FileReasonTexts& replacement)
{
    textsInForce<FileReasonTexts>().set(replacement);
}

QString fileErrorText(int error)
{
    // Holding the snapshot keeps its strings alive until one is copied out, even if another thread
    // installs a new set meanwhile.
    const std::shared_ptr<const FileReasonTexts> texts = fileReasonTexts();
    switch (error) {
    case ENOENT:
        return texts->NoSuchFile;
    case EACCES:
    case EPERM:
        return texts->AccessDenied;
    case EISDIR:
        return texts->IsFolder;
    case ENOTDIR:
        return texts->NotFolder;
    case ENOSPC:
    // A used-up quota is told as a full disk.
    case EDQUOT:
        return texts->DiskFull;
    case EROFS:
        return texts->ReadOnlyFileSystem;
    case EIO:
        return texts->InputOutputError;
    case EMFILE:
    case ENFILE:
        return texts->TooManyOpenFiles;
    case ENAMETOOLONG:
        return texts->NameTooLong;
    case ELOOP:
        return texts->TooManyLinks;
    case EBUSY:
    case ETXTBSY:
        return texts->FileBusy;
    case ENOMEM:
        return texts->OutOfMemory;
    // The program's own size refusal carries this number too, but must take FileTooLarge directly,
    // as refuse in FileRead.cpp does; here it would read as a file system limit.
    case EFBIG:
        return texts->FileTooLargeForFileSystem;
    case ESTALE:
        return texts->FileSystemGone;
    // EINVAL also lands here, so a refusal of something that is no regular file has to supply
    // NotRegularFile itself.
    default:
        // Qt translates only a few errors, and those have texts above, so
        // this is the system's wording.
        return qt_error_string(error);
    }
}
