/*
 * Checks the material library: whether the setup or the factory file supplies the materials, how a
 * material is found by its type or by the id of one of its blocks, how a selection list is filled,
 * and what stays on disk when the setup file holds bad content. Small helpers build the XML from a
 * few numbers. The tests put their files in place first and then call Load, because the library
 * reads both paths only there.
 */
#include <string>

#include <gtest/gtest.h>

#include "NListItem.h"
#include "NMaterialLibrary.h"
#include "NUIListParam.h"
#include "ProcessTestFolder.h"
#include "XMLNode.h"

namespace
{
// The id element has a different name in each block, so the caller passes it along with the
// block's name.
std::string Block(const char* name, const char* idName, int id)
{
    return std::string("<") + name + "><" + idName + ">" + std::to_string(id) + "</" + idName + "></" + name + ">";
}

// The type is what GetMaterialById compares; the three block ids are what GetMaterialByLmatId
// searches. An empty defaultName repeats the name.
std::string Material(const std::string& name, int type, int regular, int ar, int thick,
                     const std::string& defaultName = "")
{
    return "<Material><name>" + name + "</name><Default_Name>" + (defaultName.empty() ? name : defaultName) +
           "</Default_Name><dcs_lmattype>" + std::to_string(type) + "</dcs_lmattype><LensType>" +
           Block("Regular", "dcs_lmatid", regular) + Block("AR", "AR_dcs_Lmatid", ar) +
           Block("Thick", "Thick_dcs_Lmatid", thick) + "</LensType></Material>";
}
} // namespace

class MaterialsTest : public ProcessTestFolder
{
protected:
    // For tests whose materials come from their own setup file alone.
    void WriteMaterials(const std::string& content)
    {
        // Without the factory file its two materials cannot join or replace those of the test, so
        // counts and lookups depend on the given content alone.
        std::filesystem::remove(Path("defaults/materials.xml"));
        WriteFile("setup/materials.xml", content);
    }

    NMaterialLibrary mLibrary{"./setup/materials.xml", "./defaults/materials.xml"};
};

// With only the shipped factory file the library holds its materials and writes
// the setup file; both lookups of a job find them.
TEST_F(MaterialsTest, ShippedMaterialsAreFoundByTheirDcsIds)
{
    mLibrary.Load();
    ASSERT_EQ(mLibrary.GetMaterials().size(), 2u);
    EXPECT_TRUE(mLibrary.GetFile()->IsDefaultLoaded());
    EXPECT_TRUE(Exists("setup/materials.xml"));
    EXPECT_EQ(mLibrary.GetMaterialById(2)->name.GetValue(), "Polycarbonate");
    NCommonMaterialSettingsBlock* block = nullptr;
    NMaterial* material = mLibrary.GetMaterialByLmatId(12, block);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->name.GetValue(), "Polycarbonate");
    // The block returned is the material's own member and not a copy, so it lives only as long as
    // the library keeps that material.
    EXPECT_EQ(block, &material->AR);
    EXPECT_TRUE(block->mAR);
    EXPECT_DOUBLE_EQ(block->RoughChuckPressure.GetValue(), 50.0);

    // The cycle keeps a copy of the block it found.
    NCommonMaterialSettingsBlock copy(*block);
    // The copy must keep the group name, the flag, and the names, labels and values of its
    // parameters, not the values alone.
    EXPECT_EQ(copy.GetName(), "AR");
    EXPECT_TRUE(copy.mAR);
    EXPECT_EQ(copy.MaterialId.GetName(), "AR_dcs_Lmatid");
    EXPECT_EQ(copy.MaterialId.GetValue(), 12);
    EXPECT_EQ(copy.RoughFeedPct.GetUILabel(), "Rough Feed %");
    EXPECT_DOUBLE_EQ(copy.RoughFeedPct.GetValue(), 100.0);
}

TEST_F(MaterialsTest, LookupsByLmatTypeAndLmatId)
{
    // The numbers collide on purpose: A and B share type 5, and id 20 is both A's AR block and B's
    // regular block. In both cases the material listed first wins, which is A.
    WriteMaterials("<?xml version=\"1.0\"?>\n<root>" + Material("A", 5, 10, 20, 30) + Material("B", 5, 20, 21, 22) +
                   Material("Z", 7, 0, 0, 0) + "</root>\n");
    mLibrary.Load();
    ASSERT_EQ(mLibrary.GetMaterials().size(), 3u);
    // The id -1 stands for no material and gives null, while an unknown id such as 9 throws.
    EXPECT_EQ(mLibrary.GetMaterialById(-1), nullptr);
    EXPECT_EQ(mLibrary.GetMaterialById(5)->name.GetValue(), "A");
    std::string text;
    EXPECT_EQ(ThrownId([&] { mLibrary.GetMaterialById(9); }, &text), "MATERIAL_ID_NOT_FOUND");
    EXPECT_NE(text.find("Material Id <9> doesn't exist."), std::string::npos);

    NCommonMaterialSettingsBlock* block = nullptr;
    EXPECT_EQ(mLibrary.GetMaterialByLmatId(-1, block), nullptr);
    EXPECT_EQ(block, nullptr);
    // Found in A's AR block before B's regular block.
    EXPECT_EQ(mLibrary.GetMaterialByLmatId(20, block)->name.GetValue(), "A");
    EXPECT_EQ(block->GetName(), "AR");
    // Zero is an ordinary id, unlike -1. All three blocks of Z hold 0, and the regular one is
    // found first.
    EXPECT_EQ(mLibrary.GetMaterialByLmatId(0, block)->name.GetValue(), "Z");
    EXPECT_EQ(block->GetName(), "Regular");
    EXPECT_EQ(ThrownId([&] { mLibrary.GetMaterialByLmatId(99, block); }, &text), "MATERIAL_LMATID_NOT_FOUND");
    EXPECT_NE(text.find("Material LmatId <99> doesn't exist."), std::string::npos);
}

TEST_F(MaterialsTest, MaterialListIsFilledOnceAndThenSetBack)
{
    mLibrary.Load();
    NUIListParam list;
    mLibrary.UpdateMaterialList(&list);
    // Two materials give three items: the materials start at index 1, after an entry for no
    // selection, whose id -1 leaves the list invalid.
    ASSERT_EQ(list.GetNumberOfItems(), 3);
    EXPECT_EQ(list.GetId(), -1);
    EXPECT_FALSE(list.IsValid());
    EXPECT_EQ(list.GetListItem(1)->GetLabel(), "Plastic");
    EXPECT_EQ(list.GetListItem(1)->GetId(), 1);
    EXPECT_EQ(list.GetListItem(2)->GetData(), mLibrary.GetMaterials()[1].get());

    list.GoToID(2, NListParam::CHANGE_SELECTED);
    // The label serves as a marker: filling the list again would bring "Plastic" back. The second
    // update only resets the selection to -1.
    list.GetListItem(1)->SetLabel("changed");
    mLibrary.UpdateMaterialList(&list);
    EXPECT_EQ(list.GetId(), -1);
    EXPECT_EQ(list.GetListItem(1)->GetLabel(), "changed");
}

// Values out of range count as their defaults for readers but stay in the file.
TEST_F(MaterialsTest, OutOfRangeValuesAreNotWrittenOver)
{
    WriteMaterials("<?xml version=\"1.0\"?>\n<root>" + Material("A", 99999, 1, 2, 3) + "</root>\n");
    mLibrary.Load();
    ASSERT_EQ(mLibrary.GetMaterials().size(), 1u);
    EXPECT_FALSE(mLibrary.GetMaterials()[0]->dcs_lmattype.IsValid());
    EXPECT_EQ(mLibrary.GetMaterials()[0]->dcs_lmattype.GetValue(), 0);
    // Changing another value gives the save something to write, so the check below shows that
    // 99999 survives a real rewrite of the file and not just an untouched one.
    mLibrary.GetMaterials()[0]->polishTriggerThick.SetValue(2.0);
    mLibrary.GetFile()->Save(true);
    const XMLNode stored =
        XMLNode::openFileHelper(Path("setup/materials.xml").c_str()).getChildNode("root").getChildNode("Material");
    EXPECT_STREQ(stored.getChildNode("dcs_lmattype").getText(), "99999");
    EXPECT_STREQ(stored.getChildNode("polishTriggerThick").getText(), "2.000000");
}

// A damaged setup file leaves the factory materials in use and is kept as it was.
TEST_F(MaterialsTest, DamagedSetupFileIsKeptAndFactoryValuesServe)
{
    // The three contents are an empty file, XML cut off inside a name, and two bytes that form no
    // XML at all.
    for (const std::string& content :
         {std::string(), std::string("<?xml version=\"1.0\"?>\n<root><Material><name>Pl"), std::string("\xff\xfe")})
    {
        WriteFile("setup/materials.xml", content);
        // A new library for each content, so that nothing loaded in an earlier round can satisfy
        // the checks.
        NMaterialLibrary library("./setup/materials.xml", "./defaults/materials.xml");
        library.Load();
        ASSERT_EQ(library.GetMaterials().size(), 2u);
        EXPECT_EQ(library.GetMaterials()[0]->name.GetValue(), "Plastic");
        EXPECT_EQ(ReadFile("setup/materials.xml"), content);
    }
    EXPECT_TRUE(ToolsLogHas("File <./setup/materials.xml> is damaged"));
}

TEST_F(MaterialsTest, MaterialWithoutNameStopsTheLoad)
{
    // The good material comes first, so the test can tell that the load stops at the nameless one
    // and keeps what it had read: A alone remains, and the setup file is not rewritten.
    const std::string content = "<?xml version=\"1.0\"?>\n<root>" + Material("A", 1, 1, 2, 3) +
                                "<Material><Default_Name>B</Default_Name></Material></root>\n";
    WriteMaterials(content);
    EXPECT_EQ(ThrownId([&] { mLibrary.Load(); }), "NON_TRANSLATED_ERROR");
    EXPECT_EQ(mLibrary.GetMaterials().size(), 1u);
    EXPECT_EQ(ReadFile("setup/materials.xml"), content);
    EXPECT_TRUE(ToolsLogHas("Unable to load file <./setup/materials.xml>"));
}
