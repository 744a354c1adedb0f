/*
 * Compares each report with the last; a match keeps the stored text, so a third equal report is
 * taken too.
 */
#include "common/GridEditCommit.h"

bool GridEditCommit::take(const QString& text)
{
    if (text == last_)
        return true;
    last_ = text;
    return false;
}
