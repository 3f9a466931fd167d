/*
 * Builds the spiral block with a translated method list followed by feed and speed. The
 * constructor loads the texts first, because the list items take their translated names from them.
 */
#include "NMaterialSpiralSettings.h"

#include "NListItem.h"
#include "NUIListParam.h"
#include "NWClassID.h"

NMaterialSpiralSettings_Language::NMaterialSpiralSettings_Language()
    : NWLanguageDefinition("NTool", "NMaterialSpiralSettings")
{
}

void NMaterialSpiralSettings_Language::DefineText()
{
    SetText("STANDARD", "Standard");
    SetText("Z-DIRECTION", "Z-Direction");
    SetText("STEPPING", "Stepping");
    SetText("2_PHASE", "2 Phase");
    SetText("CARVING", "Carving");
}

NMaterialSpiralSettings::NMaterialSpiralSettings()
    : NMaterialSettings("SpiralSettings"), NWLanguage(NUtils::NWClassID("NTool", "NMaterialSpiralSettings"))
{
    NMaterialSpiralSettings_Language texts;
    texts.LoadText();

    struct Method
    {
        const char* textId;
        int id;
        bool shown;
    };
    static const Method methods[] = {{"STANDARD", 0, true},
                                     {"Z-DIRECTION", 1, false},
                                     {"STEPPING", 2, false},
                                     {"2_PHASE", 3, true},
                                     {"CARVING", 4, false}};
    // The "?" comes first so that a new list has it selected; its id 5 lies outside the ids 0 to 4
    // of the real methods.
    std::vector<std::pair<std::string, int>> items{{"?", 5}};
    for (const Method& method : methods)
        items.emplace_back(GetTranslatedText(method.textId).GetText(), method.id);
    NUIListParam* method = AddList("method", items);
    method->SetUILabel("Spiral Method");
    method->GetListItem(0)->SetVisible(false);
    // List positions are one ahead of the table because of the "?": methods[3], the two-phase
    // method, is item 4. Hidden methods keep their item and id; a new table row needs this bound
    // raised too.
    for (int i = 0; i < 5; ++i)
        method->GetListItem(i + 1)->SetVisible(methods[i].shown);

    AddDouble("feed", 0.001, 0.001, 20, NUIParam::UNIT_MM, 3, "Feed");
    AddDouble("speed", 0.1, 0.1, 15, NUIParam::UNIT_M_PER_MIN, 2, "Speed");
}
