/*
 * Keeps one shared set of auxiliary-supply texts, built on the first call.
 */
#include "app/AuxSupplyTexts.h"

AuxSupplyTexts& auxSupplyTexts()
{
    static AuxSupplyTexts texts;
    return texts;
}
