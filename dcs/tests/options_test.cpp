/*
 * Checks how the connection options decide which fields are shown, enabled and labelled. Each test
 * builds NDcsOptions for one kind of port, then changes a list or switch and looks at the
 * dependent parameters straight away, so the updates must happen within the setter itself.
 * Connection status and the presence of a USB adapter come from outside and are passed in by
 * explicit calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DcsSessionSupport.h"
#include "DcsTestSupport.h"
#include "NDcsOptions.h"
#include "NListItem.h"
#include "NNetworkTools.h"

namespace
{
// Walks the list until GetListItem returns null. An id that is not in the list gives false just as
// a hidden item does, so a false result does not tell the two apart.
bool ItemShown(NUIListParam& list, int id)
{
    for (int i = 0; NListItem* item = list.GetListItem(i); ++i)
    {
        if (item->GetId() == id)
            return item->IsVisible();
    }
    return false;
}

TEST(DcsOptions, SerialKind)
{
    NDcsOptions options(DCS_OPTIONS_SERIAL);
    EXPECT_EQ(options.GetName(), "Serial");
    EXPECT_EQ(options.mDisplayLabel, "DCS_Serial");
    EXPECT_EQ(options.Connection.GetId(), NDcsOptions::CONNECTION_SERIAL);
    EXPECT_FALSE(options.IpAddress.mVisible);
    EXPECT_FALSE(options.Port.mVisible);
    EXPECT_TRUE(options.BaudRate.mVisible);
    EXPECT_TRUE(ItemShown(options.Connection, NDcsOptions::CONNECTION_NONE));
    EXPECT_TRUE(ItemShown(options.Connection, NDcsOptions::CONNECTION_SERIAL));
    EXPECT_FALSE(ItemShown(options.Connection, NDcsOptions::CONNECTION_AUTO));
    EXPECT_EQ(options.Connect.GetActionValue(), "CONNECT_TO_HOST_Serial");
    EXPECT_EQ(options.TrcNumPts.GetId(), 3);
    EXPECT_EQ(options.TrcAngle.GetId(), 4);
}

TEST(DcsOptions, EthernetConnectionKinds)
{
    NDcsOptions options(DCS_OPTIONS_ETHERNET);
    options.PortEnabled.SetValue(true);
    options.Connection.GoToID(NDcsOptions::CONNECTION_AUTO, NListParam::CHANGE_SELECTED);
    EXPECT_FALSE(options.IpAddress.mVisible);
    EXPECT_TRUE(options.Port.mVisible);

    // For a local connection the address is filled in with this machine's own IPv4 address and
    // locked, since it is shown for information and not entered.
    options.Connection.GoToID(NDcsOptions::CONNECTION_LOCAL, NListParam::CHANGE_SELECTED);
    EXPECT_TRUE(options.IpAddress.mVisible);
    EXPECT_EQ(options.IpAddress.GetValue(), NNetworkTools::GetLocalIPV4Address());
    EXPECT_FALSE(options.IpAddress.mEnabled);
    EXPECT_EQ(options.Connect.GetUILabel(), "Allow Incoming");
    EXPECT_EQ(options.Disconnect.GetUILabel(), "Ingore Incoming");

    options.Connection.GoToID(NDcsOptions::CONNECTION_REMOTE, NListParam::CHANGE_SELECTED);
    EXPECT_TRUE(options.IpAddress.mEnabled);
    EXPECT_EQ(options.Connect.GetUILabel(), "Connect");
    EXPECT_EQ(options.Disconnect.GetUILabel(), "Disconnect");

    // The connection kind is still remote here, so the role alone turns the button from "Connect"
    // into "Allow Incoming" and switches its action to listening.
    options.DcsRoleType.GoToID(NDcsOptions::ROLE_HOST, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(options.Connect.GetActionValue(), "HOST_START_LISTEN_Ethernet");
    EXPECT_EQ(options.Connect.GetUILabel(), "Allow Incoming");
}

TEST(DcsOptions, ConnectionStatusAndPortSwitch)
{
    NDcsOptions options(DCS_OPTIONS_ETHERNET);
    options.PortEnabled.SetValue(true);
    options.UpdateConnectionStatus(true);
    EXPECT_TRUE(options.ConnectedToHost.GetValue());
    EXPECT_FALSE(options.Connect.mEnabled);
    EXPECT_TRUE(options.Disconnect.mEnabled);

    // With the initialization set to none, Connect stays usable while connected. The status has to
    // be reported again before the buttons are looked at.
    options.Initialization.GoToID(NDcsOptions::INIT_NONE, NListParam::CHANGE_SELECTED);
    options.UpdateConnectionStatus(true);
    EXPECT_TRUE(options.Connect.mEnabled);
    EXPECT_TRUE(options.Disconnect.mEnabled);

    // Earlier selections may have set the flag, so it is cleared to show that the port switch sets
    // it by itself.
    options.mChanged = false;
    // Switching the port off also drops the connected state and disables both buttons, with no
    // further UpdateConnectionStatus call.
    options.PortEnabled.SetValue(false);
    EXPECT_FALSE(options.ConnectedToHost.GetValue());
    EXPECT_FALSE(options.Connect.mEnabled);
    EXPECT_FALSE(options.Disconnect.mEnabled);
    EXPECT_TRUE(options.mChanged);
}

TEST(DcsOptions, UsbAdapterEnablesThePort)
{
    DcsTest::TempFolder dev;
    NDcsOptions options(DCS_OPTIONS_USB_SERIAL);
    // An empty temporary folder takes the place of the device folder, so the outcome does not
    // depend on adapters plugged into the test machine. It must be set before the options look for
    // a device.
    options.SetUsbDeviceFolder(dev.Folder().string());
    options.EnableOptionsIfNeededForUSB();
    EXPECT_FALSE(options.PortEnabled.GetValue());
    EXPECT_FALSE(options.PortEnabled.mEnabled);
    EXPECT_EQ(options.DcsRoleType.GetId(), NDcsOptions::ROLE_HOST);

    // An empty file with a serial adapter's name is enough to be found. It unlocks the port switch
    // but does not turn it on; that is left to the user.
    dev.Write("ttyUSB0", "");
    options.EnableOptionsIfNeededForUSB();
    EXPECT_TRUE(options.PortEnabled.mEnabled);
    EXPECT_FALSE(options.PortEnabled.GetValue());
}
} // namespace
