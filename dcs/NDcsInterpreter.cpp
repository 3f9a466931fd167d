/*
 * Loads three lists of site rules from one setup file and applies them to a packet in place. The
 * constructor loads the lists, writes the file back unless it must be kept, and registers it.
 * ApplyInterpreter then runs the rules on each packet it is given, changing both the records'
 * values and their raw lines so that the two agree.
 */
#include "NDcsInterpreter.h"

#include "NDcsLabel.h"
#include "NDcsPacket.h"
#include "NDynamicSetupSystem.h"
#include "NFileReader.h"
#include "NLog.h"

const char* const NDcsInterpreter::FILE_PATH = "setup/DCSInterpreter.xml";

// mSetupFile is declared ahead of the lists, so it exists when their constructors take its
// pointer.
NDcsInterpreter::NDcsInterpreter()
    : NParamGroup("DCSInterpreter", nullptr, 0), mSetupFile(std::make_unique<NDynamicSetupFile>(FILE_PATH, "")),
      mSuppressList(mSetupFile.get()), mOverrideList(mSetupFile.get()), mEquateList(mSetupFile.get())
{
    mSetupFile->Load();
    mSuppressList.Load();
    mEquateList.Load();
    mOverrideList.Load();
    // A file the store refused (a hand edit that broke its checksum, say) still
    // holds the lab's rules: writing the empty set of rules over it would lose them.
    const bool keepFile = !mSetupFile->IsFileLoaded() && NFileReader::FileExists(FILE_PATH);
    if (keepFile)
        NLog::Log("NDcsInterpreter", NLog::LOG_DCS, NLog::LOG_ERROR,
                  "Site rules not read from %s: the file is kept as it is and no site rule applies", FILE_PATH);
    NLog::Log("NDcsInterpreter", NLog::LOG_DCS, NLog::LOG_INFO, "Site rules: %zu suppress, %zu equate, %zu override",
              mSuppressList.GetRules().size(), mEquateList.GetRules().size(), mOverrideList.GetRules().size());
    SaveFile(keepFile);
    NDynamicSetupSystem::Add(mSetupFile.get());

    for (NParam* param :
         {static_cast<NParam*>(&mSuppressList.mSelectionList), static_cast<NParam*>(&mSuppressList.mAddButton),
          static_cast<NParam*>(&mSuppressList.mRemoveButton), static_cast<NParam*>(&mOverrideList.mSelectionList),
          static_cast<NParam*>(&mOverrideList.mAddButton), static_cast<NParam*>(&mOverrideList.mRemoveButton),
          static_cast<NParam*>(&mEquateList.mSelectionList), static_cast<NParam*>(&mEquateList.mAddButton),
          static_cast<NParam*>(&mEquateList.mRemoveButton)})
        Add(param);
    SaveFile(keepFile);
}

NDcsInterpreter::~NDcsInterpreter()
{
    // The system was given a plain pointer, so the file is taken off its books before it is
    // destroyed.
    NDynamicSetupSystem::Remove(mSetupFile.get());
    // The file's items observe the rules' parameters, which go with the lists.
    mSetupFile.reset();
}

void NDcsInterpreter::SaveFile(bool keepFile)
{
    // The structure in memory is updated even when the file is kept; just the write is skipped.
    mSetupFile->UpdateParamGroupStructure(true);
    if (!keepFile)
        mSetupFile->Save(false);
}

// Each stage works on the result of the one before: a suppressed record can no longer be an equate
// source, and an override also reaches a record that an equate rule has just added.
void NDcsInterpreter::ApplyInterpreter(NDcsPacket* packet) const
{
    for (const NDcsSuppressLabel* rule : mSuppressList.GetRules())
    {
        const std::string label = rule->Label.GetValue();
        // One record goes per turn, until no duplicate of the label is left.
        while (NDcsRecord* record = packet->findRecord(label))
            packet->RemoveRecord(record);
    }

    for (const NDcsEquateValue* rule : mEquateList.GetRules())
    {
        const std::string source = rule->Source.GetValue();
        const std::string destination = rule->Destination.GetValue();
        // Removing the destination would remove the very record to be copied.
        if (NDcsLabel::Normalize(source) == NDcsLabel::Normalize(destination))
            continue;
        const NDcsRecord* original = packet->findRecord(source);
        if (original == nullptr)
            continue;
        // Removed only once a source is found, so a rule without a source leaves the destination
        // as it was.
        if (NDcsRecord* replaced = packet->findRecord(destination))
            packet->RemoveRecord(replaced);
        auto* copy = new NDcsRecord(*original);
        copy->GetLabel()->Set(destination);
        // The raw line must carry the new label too, because ApplyOverride takes the label text
        // from it.
        copy->SetRawLine(copy->ToString());
        packet->addRecord(copy);
    }

    ApplyOverride(packet);
}

void NDcsInterpreter::ApplyOverride(NDcsPacket* packet) const
{
    for (const NDcsOverrideValue* rule : mOverrideList.GetRules())
    {
        NDcsRecord* record = packet->findRecord(rule->Label.GetValue());
        if (record == nullptr)
            continue;
        const std::string value = rule->Value.GetValue();
        const std::size_t cut = value.find(';');
        const std::string first = cut == std::string::npos ? std::string() : value.substr(0, cut);
        const std::string further = cut == std::string::npos ? std::string() : value.substr(cut + 1);
        // "1.5;2.0" sets the first field to 1.5 and each later one to 2.0; a value without a
        // semicolon goes whole into every field.
        const bool twoSides = !first.empty() && !further.empty();

        const std::string& raw = record->GetRawLine();
        // Keeps the label as it was written in the raw line, up to the '='; a record without a raw
        // line uses its normalised label.
        std::string line = raw.empty() ? record->GetLabel()->Get() : raw.substr(0, raw.find('='));
        line += "=";
        const int count = static_cast<int>(record->GetValueCount());
        for (int i = 0; i < count; ++i)
        {
            record->SetValue(i, !twoSides ? value : (i == 0 ? first : further));
            if (i > 0)
                line += ";";
            // Reads the value back from the record, so the line shows what the field really holds
            // after any trimming.
            line += record->GetValue(i)->Get();
        }
        record->SetRawLine(line);
    }
}
