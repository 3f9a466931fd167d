#pragma once

// The translation export of the start-up's "--xliff" mode: one XLIFF file per text
// module ("NUtils", "Velquo", "NJob", "NDcs", "NTechnosoft", "NTool") and target
// language in "lang/", listing every English text registered so far with the
// translation already known. The files are what the translator loads.
void ExportXliffFiles();
