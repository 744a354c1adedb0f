#pragma once

#include <QString>

#include <utility>
#include <vector>

class SharedTexts;

// The texts of a relay window that follow from its kind of relay and from
// the language, apart from the widgets that show them: the built-in field
// captions, the test page's captions for a quantity's letter, and the keys
// the configuration page reads from a language file.
namespace RelayModuleTexts {

// A field's built-in caption; empty for a field without one.
QString builtInCaption(const QString& field);

// The live-value caption ("U, В", "I, А", "f, Гц") of the kind of relay r.
QString liveValueCaption(int r, const SharedTexts& t);

// The caption of the relative-time fields (K_Tsr0, K_Tvz0): the level
// referred to the nominal value where nominal is ticked, else to the
// pick-up ("U/Uном", "U/Uср").
QString relativeCaption(const QString& letter, bool nominal, const SharedTexts& t);

// The test page's captions for the quantity's letter, each with its field:
// levels, settings, ramp and steps. The delta sign is fixed; no language
// file changes it.
std::vector<std::pair<QString, QString>> testPageCaptions(const QString& letter, const SharedTexts& t);

// A caption, group title or label of the configuration page and the
// language key it is read from.
struct LanguageKey {
    const char* section;
    const char* key;
    const char* widget;
};
// The configuration page's labelled fields, and its group boxes, that only
// the relay windows have (the header, AC maxima, ratios and setup-file
// group are every module window's: SetupModuleWindow::loadConfigPageTexts).
const std::vector<LanguageKey>& configurationCaptionKeys();
const std::vector<LanguageKey>& configurationGroupKeys();

} // namespace RelayModuleTexts
