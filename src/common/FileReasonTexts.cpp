#include "common/FileReasonTexts.h"

#include "common/TextsInForce.h"

namespace {

TextsInForce<FileReasonTexts>& textsInForce()
{
    static TextsInForce<FileReasonTexts> inForce;
    return inForce;
}

} // namespace

std::shared_ptr<const FileReasonTexts> fileReasonTexts()
{
    return textsInForce().get();
}

void setFileReasonTexts(const FileReasonTexts& replacement)
{
    textsInForce().set(replacement);
}
