#pragma once

#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class PageMaintenance_Language : public NUtils::NWLanguageDefinition
{
public:
    PageMaintenance_Language();
    void DefineText() override;
};

// The panel page "maintenance": the service menu that leads to the service pages.
class PageMaintenance : public UxPage, NUtils::NWLanguage
{
public:
    PageMaintenance();
    void CreatePage();
};
