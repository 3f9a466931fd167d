// The maintenance and calibration menus as the panel receives them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageCalibration.h"
#include "PageMaintenance.h"
#include "PanelTest.h"

namespace
{
// Publishes the two menu pages and checks the fields that reach the panel peer; no button is
// pressed. The maintenance buttons lead to other pages by a newPageId, while the calibration
// buttons write a routine's text into the one system command value. Both tests build their page
// locally and pass it to the shared helper, which returns the message carrying that page's id.
class MenusTest : public PanelTest
{
protected:
    // Returns an empty message when the page does not arrive, so callers assert on that before
    // they look at fields.
    vqxtest::PanelPeerProcess::Fields Published(UxPage& page)
    {
        mPanel->connector->PublishPage(&page);
        auto message = mPanel->peer->Next("publishPage");
        while (!message.empty() && message["id"] != page.id)
            message = mPanel->peer->Next("publishPage");
        return message;
    }
};
} // namespace

TEST_F(MenusTest, MaintenanceMenuLeadsToTheServicePages)
{
    PageMaintenance page;
    auto message = Published(page);
    ASSERT_FALSE(message.empty());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"pageMenu.button1.newPageId", "cleaning"},
        {"pageMenu.button1.visible.value", "false"},
        {"pageMenu.button2.newPageId", "counters"},
        {"pageMenu.button2.iconNormal.value", "file://icons/maintenance.svg"},
        {"pageMenu.button3.label.value", "Backup & Restore"},
        {"pageMenu.button3.newPageId", "backup"},
        {"pageMenu.button4.newPageId", "calibration"},
        {"pageMenu.button5.newPageId", "diagnostic"},
        {"pageMenu.button6.newPageId", "logs"},
        {"pageMenu.button6.visible.value", "true"},
        {"pageMenu.button7.newPageId", "support"},
        {"pageMenu.button8.newPageId", "update"},
        {"pageMenu.button8.visible.value", "false"},
        {"pageMenu.button9.label.value", "Software Update"},
        {"pageMenu.button9.iconTouched.value", "file://icons/manual#.svg"},
        {"pageMenu.button9.iconNormal.value", "file://icons/manual.svg"},
        {"pageMenu.button9.commandType", "0"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(message[field], value) << field;
    // Not sending the field differs from sending "true", as button6 does, so absence is checked by
    // count.
    for (const char* unset : {"pageMenu.button2.visible.value", "pageMenu.button9.visible.value"})
        EXPECT_EQ(message.count(unset), 0u) << unset;
}

TEST_F(MenusTest, CalibrationButtonsWriteTheirRoutineIntoTheSystemCommand)
{
    // A null pointer is enough here, since the page is published but none of its commands is run.
    PageCalibration page(nullptr);
    auto message = Published(page);
    ASSERT_FALSE(message.empty());
    // The order is that of the buttons: ids[0] belongs to button1, ids[4] to button5. A further
    // routine needs a new entry, a higher loop bound and a change to the button6 check at the end.
    const char* ids[] = {"ALIGNMENT_CALIBRATION", "DISTANCE_CALIBRATION", "CAMERA_CALIBRATION", "CHUCK_CALIBRATION",
                         "OVERLAY_ALIGN_CALIBRATION"};
    for (int i = 0; i < 5; ++i)
    {
        const std::string button = "pageMenu.button" + std::to_string(i + 1) + ".";
        EXPECT_EQ(message[button + "commandType"], "2") << button;
        EXPECT_EQ(message[button + "valueData.value"], ids[i]) << button;
        EXPECT_EQ(message[button + "value_URI"], "amqp://system_Command_Value") << button;
        EXPECT_EQ(message.count(button + "eventId"), 0u) << button;
        // At i == 3, which is button4 with CHUCK_CALIBRATION, the field must be present; its value
        // "false" is checked after the loop.
        EXPECT_EQ(message.count(button + "visible.value"), i == 3 ? 1u : 0u) << button;
    }
    // The label shown differs from the text written, which is CAMERA_CALIBRATION for this button.
    EXPECT_EQ(message["pageMenu.button3.label.value"], "Camera Undistort");
    EXPECT_EQ(message["pageMenu.button4.visible.value"], "false");
    EXPECT_EQ(message.count("pageMenu.button6.commandType"), 0u);
}
