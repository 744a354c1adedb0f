#include "common/FileReasonTexts.h"

#include "common/TextsInForce.h"

std::shared_ptr<const FileReasonTexts> fileReasonTexts()
{
    return textsInForce<FileReasonTexts>().get();
}

void setFileReasonTexts(const FileReasonTexts& replacement)
{
    textsInForce<FileReasonTexts>().set(replacement);
}
