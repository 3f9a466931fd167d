/*
 * Defines the line distances, overlay offsets and idle timeout as one settings group, and can
 * repair a settings text in which the timeout's element is called "(none)". The repair and the
 * parameter take the name from the same constant.
 */
#include "NGraphicalPreferences.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "NSetupSystem.h"
#include "NWClassID.h"

namespace
{
const char* const kTimeoutName = "BirdViewTimeout";
} // namespace

NGraphicalPreferences_Language::NGraphicalPreferences_Language() : NWLanguageDefinition("VQX", "NGraphicalPreferences")
{
}

void NGraphicalPreferences_Language::DefineText()
{
    SetText("OVERLAY_X", "Overlay X Shift");
    SetText("OVERLAY_Y", "Overlay Y Shift");
    SetText("BIRD_VIEW_TIMEOUT", "Screen Idle Timeout");
}

NGraphicalPreferences::NGraphicalPreferences()
    : NParamGroup("root", nullptr, 0), NWLanguage(NUtils::NWClassID("VQX", "NGraphicalPreferences"))
{
    NGraphicalPreferences_Language texts;
    texts.LoadText();
    mDisplayLabel = "Graphical Preferences";

    HorizontalLineSeparation.Init(1, 0, 10, "HorizontalLineSeparation");
    HorizontalLineSeparation.SetUILabel("X Line Separation");
    VerticalLineSeparation.Init(1, 0, 10, "VerticalLineSeparation");
    VerticalLineSeparation.SetUILabel("Y Line Separation");
    AxisLineSeperation.Init(1, 0, 10, "AxisLineSeperation");
    AxisLineSeperation.SetUILabel("Axis Line Separation");
    // Only the three line distances get millimetres; the offsets and the timeout are given no unit
    // here.
    for (NUIIntParam* lines : {&HorizontalLineSeparation, &VerticalLineSeparation, &AxisLineSeperation})
        lines->SetUnit(NUIParam::UNIT_MM);
    XOffset.Init(0, -768, 768, "XOffset");
    XOffset.SetUILabel(GetTranslatedText("OVERLAY_X").GetText());
    YOffset.Init(0, -768, 768, "YOffset");
    YOffset.SetUILabel(GetTranslatedText("OVERLAY_Y").GetText());
    BirdViewTimeout.Init(5, -1, 30, kTimeoutName);
    BirdViewTimeout.SetUILabel(GetTranslatedText("BIRD_VIEW_TIMEOUT").GetText());

    Add(&HorizontalLineSeparation);
    Add(&VerticalLineSeparation);
    Add(&AxisLineSeperation);
    Add(&XOffset);
    Add(&YOffset);
    Add(&BirdViewTimeout);
}

NGraphicalPreferences::~NGraphicalPreferences()
{
    NSetupSystem::RemoveParamGroup("graphicalpreferences.xml");
}

// Copies the text piece by piece, replacing the name in matching start and end tags:
// "<(none)>5</(none)>" becomes "<BirdViewTimeout>5</BirdViewTimeout>". Returns false and leaves
// the text untouched if nothing matches.
bool NGraphicalPreferences::NameTimeoutElement(std::string& text)
{
    static const std::string kUnnamed = "(none)";
    static const std::pair<std::string, std::string> kVerbatim[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}};
    std::string mended;
    std::size_t copied = 0;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
    {
        // Comments and character data may hold the text "<(none)" as it stands.
        const auto verbatim = std::find_if(std::begin(kVerbatim), std::end(kVerbatim), [&](const auto& marks) {
            return text.compare(at, marks.first.size(), marks.first) == 0;
        });
        if (verbatim != std::end(kVerbatim))
        {
            // Jumps to the closing mark, so a "<" inside the section is not taken for a tag.
            // Without a closing mark the scan stops, but replacements already made are kept.
            at = text.find(verbatim->second, at);
            if (at == std::string::npos)
                break;
            continue;
        }
        // Skips "</" or "<". In the example the first tag gives name 1 and after 7, the second 11
        // and 17.
        const std::size_t name = at + (text.compare(at, 2, "</") == 0 ? 2 : 1);
        const std::size_t after = name + kUnnamed.size();
        // The name must be followed by a blank, "/" or ">", so a longer name such as "(none)x" is
        // left alone.
        if (after >= text.size() || text.compare(name, kUnnamed.size(), kUnnamed) != 0 ||
            std::string_view(" \t\r\n/>").find(text[after]) == std::string_view::npos)
            continue;
        mended.append(text, copied, name - copied);
        mended += kTimeoutName;
        copied = after;
    }
    // A replacement sets copied to at least 7, so 0 can only mean that there was none.
    if (copied == 0)
        return false;
    // Appends what follows the last replaced name.
    mended.append(text, copied, std::string::npos);
    text = std::move(mended);
    return true;
}
