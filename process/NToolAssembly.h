#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NDynamicSetupFile.h"
#include "NObserver.h"
#include "NParamGroup.h"
#include "NStringParam.h"
#include "NTool.h"
#include "NToolAssemblyMeasure.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIStringParam.h"

class NLogSource;
class NMaterialLibrary;
class NProcessDataLibrary;
class NToolStoreLocation;

// One tool assembly: a checksummed setup file holding the assembly's panel
// values, its tools (group "toolAssembly") and the measures the operator enters
// on it (group "toolEditing"). A file named "<id> <anything>.xml" takes
// "<id>.xml" of the default folder as its factory copy.
class NToolAssembly : public NObserver
{
public:
    // Reads nothing and binds nothing to the file yet. Without a default folder
    // the file has no factory copy.
    NToolAssembly(std::string path, NProcessDataLibrary* processLibrary, NMaterialLibrary* materialLibrary,
                  std::string defaultFolder);
    NToolAssembly(const NToolAssembly&) = delete;
    NToolAssembly& operator=(const NToolAssembly&) = delete;
    // Withdraws the file from the save thread before anything goes.
    ~NToolAssembly() override;

    // Reads the file over its factory copy, makes its tools and measures, binds
    // the measures and hands the file to the save thread. A tool without "name"
    // or "geometry", one of an unknown geometry or a measure without "type"
    // throws NUtils::NWException; what was made before it stays.
    void Load(const NLogSource* log);
    // Binds the panel values and the groups "toolAssembly" and "toolEditing" to
    // the file, which takes over what it lacks. Load does so once the file is
    // read, so that reading is no change; an assembly that is not loaded from its
    // file calls it before it is filled.
    void BindToFile();
    // The last Load met a file on disk it could not read: the file is kept as it
    // is and must not be saved.
    bool HasUnreadableFile() const;
    // Appends the tool (null is ignored), binds its group to the file and links it
    // to its process tool type and the material library.
    void AddTool(NTool* tool);
    // Appends the measure and binds its group to the file.
    void AddMeasure(NToolAssemblyMeasure* measure);
    // Mounts the assembly and its tools on the location (null: not mounted).
    void SetLocation(NToolStoreLocation* location);
    NToolStoreLocation* GetLocation() const;
    // The factory's prototype for the tool's geometry, replacing an earlier one.
    void AddToolGeometryToFactory(NTool* tool);
    // Binds the link to the named dimension of the first tool of the named tool;
    // the link stays unbound when there is no such tool or dimension.
    void ConnectMeasureLink(NToolAssemblyMeasureLink* link);
    // The tools follow "IsInstalled".
    void UpdateObserver(NObservable* subject, void* data) override;

    const std::vector<std::unique_ptr<NTool>>& GetTools() const;
    const std::vector<std::unique_ptr<NToolAssemblyMeasure>>& GetMeasures() const;
    NDynamicSetupFile* GetFile();

private:
    std::vector<std::unique_ptr<NTool>> mTools;
    std::unique_ptr<NDynamicSetupFile> mFile;
    NUtils::NParamGroup mToolAssembly;
    NUtils::NParamGroup mToolEditing;
    // Declared after the tools: the measures' links let go of the tool dimensions
    // they observe before the tools go.
    std::vector<std::unique_ptr<NToolAssemblyMeasure>> mMeasures;

public:
    // The image of the "toolEditing" group.
    NStringParam mEditingImage;

private:
    std::map<std::string, std::unique_ptr<NTool>> mToolFactory;
    NProcessDataLibrary* mProcessLibrary;
    NMaterialLibrary* mMaterialLibrary;

public:
    NUIStringParam id;
    NUIStringParam uid;
    NUIStringParam name;
    NUIStringParam description;
    NUIStringParam image;
    NUIDoubleParam length;
    NUIStringParam Location;
    NUIBoolParam IsInstalled;
    NUIBoolParam CanDoFourAxes;

private:
    // The panel values as the file's root holds them.
    NUtils::NParamGroup mFileValues;
    NToolStoreLocation* mLocation;
    bool mUnreadableFile;
};
