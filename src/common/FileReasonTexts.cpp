#include "common/FileReasonTexts.h"

#include <mutex>

namespace {

std::mutex textsMutex;

std::shared_ptr<const FileReasonTexts>& currentTexts()
{
    static std::shared_ptr<const FileReasonTexts> texts = std::make_shared<const FileReasonTexts>();
    return texts;
}

} // namespace

std::shared_ptr<const FileReasonTexts> fileReasonTexts()
{
    std::lock_guard<std::mutex> lock(textsMutex);
    return currentTexts();
}

void setFileReasonTexts(const FileReasonTexts& texts)
{
    // Built outside the lock; a reader holding the old set keeps it alive.
    auto replacement = std::make_shared<const FileReasonTexts>(texts);
    std::lock_guard<std::mutex> lock(textsMutex);
    currentTexts().swap(replacement);
}
