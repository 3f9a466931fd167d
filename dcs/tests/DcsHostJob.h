#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "NDcsBinaryTrace.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"

// A whole job as a lab host sends it: job and frame data, both eyes' traces in the
// packed binary format, edge style, drills, bevels, the lens data, materials and
// tool requests. Shared by the download tests, the download benchmark and the seed
// corpus of the download fuzz target.
namespace DcsHostJob
{

// An uneven lens-like outline: radii of an ellipse (28 x 19 mm) at angles that are
// not evenly spaced, in hundredths of a millimetre and of a degree.
inline void Outline(int points, std::vector<short>& radii, std::vector<short>& angles)
{
    radii.clear();
    angles.clear();
    for (int i = 0; i < points; ++i)
    {
        const double t = 2.0 * M_PI * (i + 0.3 * std::sin(3.0 * i)) / points;
        radii.push_back(static_cast<short>(100.0 * std::hypot(28.0 * std::cos(t), 19.0 * std::sin(t))));
        angles.push_back(static_cast<short>(static_cast<unsigned short>(t * 18000.0 / M_PI)));
    }
}

inline std::string Packed(const std::vector<short>& values)
{
    const std::vector<unsigned char> coded = NDcsBinaryTrace::ConvertToBinaryData(values, 4);
    return std::string(coded.begin(), coded.end());
}

// The record lines that come before the traces.
inline std::vector<std::string> HeadLines()
{
    return {"JOB=4711",
            "STATUS=0",
            "DO=B",
            "REM=rush order",
            "FMFR=Acme/Frames",
            "FRAM=Aviator",
            "EYESIZ=52",
            "DBL=18",
            "FUPC=0123456789",
            "ETYP=1",
            "FTYP=2",
            "FCRV=4.25;4.5",
            "GWIDTH=0.6;0.55",
            "GDEPTH=0.4;0.45",
            "_BEVEL=B;2;0;9000",
            "_BEVEL=R;1;9000;18000"};
}

// The record lines that come after the traces.
inline std::vector<std::string> TailLines()
{
    return {"LMFR=Maker",
            "LNAM=Lens One;Lens Two",
            "LTYPE=SV;SV",
            "LIND=1.6;1.6",
            "AR=1",
            "CPID=3",
            "POLAR=0",
            "GRADIENT=1",
            "TINT=Grey",
            "FRNT=5.25;5.5",
            "GBASE=4;4.25",
            "GCROS=5;5.25",
            "AX=90;80",
            "PRVM=0.5;0.75",
            "PRVA=270;90",
            "CTHICK=2.1;2.2",
            "DIA=70;72",
            "CRIB=0;0",
            "SPH=-1.25;-1.5",
            "CYL=-0.5;-0.75",
            "BEVP=3;4",
            "BEVM=0.2;0.3",
            "BEVC=4.5;4.75",
            "_KVZ_BEVA=F;30",
            "_KVZ_GRVA=D",
            "SHLFP=6;6",
            "SHLFM=0.5;0.4",
            "SHLFC=3;3.5",
            "POLISH=1",
            "FPINB=0.4;0.5",
            "PINB=0.3;0.3",
            "DRILLE=B;CN;10;2;1.6;10;2;0;1;F;0;;;;;;0",
            "DRILLE=R;EN;4;-3;2;6;-3;1.2;1;A;5;;;;;;0",
            "DRILLE=L;C;-12;5;1.8;-14;5;-0.8;2;B;0;;;;;;0",
            "BSIZ=0.5;0.5",
            "CSIZ=0;0",
            "_USERBSIZ=0.2;0.2",
            "_USERCSIZ=0.6;0.6",
            "LMATTYPE=2;2",
            "LMATID=11;12",
            "_KVZ_ROUGH_TOOL=101",
            "_KVZ_FINISH_TOOL=202;203",
            "_KVZ_GROOVE_TOOL=301",
            "_KVZ_DRY_POLISH_TOOL=0",
            "_KVZ_WET_POLISH_TOOL=0",
            "_KVZ_DRILL_TOOL=401",
            "_KVZ_SHELF_TOOL=0",
            "_KVZ_FRONT_SB_TOOL=501",
            "_KVZ_BACK_SB_TOOL=502",
            "IPD=32;31.5",
            "NPD=30;29.5",
            "OCHT=22;21",
            "SEGHT=18;18",
            "BCOCIN=1.5;1.25",
            "BCOCUP=2;1.75",
            "FBOCIN=0.5;0.25",
            "FBOCUP=0.5;0.5",
            "FBERIN=0;0",
            "FBERUP=0;0",
            "FBSGIN=0.2;0.2",
            "FBSGUP=-0.5;-0.5",
            "SGOCIN=0;0",
            "SGOCUP=0;0",
            "TIND=1.6;1.6",
            "ADD=2;2",
            "BCSGIN=1.4;1.2",
            "BCSGUP=1.5;1.5",
            "FCOCIN=0;0",
            "FCOCUP=0;0"};
}

// The job packet with traces of the given number of points for both eyes.
inline std::unique_ptr<NDcsPacket> Packet(int points)
{
    auto packet = std::make_unique<NDcsPacket>();
    for (const std::string& line : HeadLines())
        packet->addRecord(new NDcsRecord(line));
    std::vector<short> radii;
    std::vector<short> angles;
    Outline(points, radii, angles);
    for (const char* side : {"R", "L"})
    {
        packet->addRecord(new NDcsRecord("TRCFMT=4;" + std::to_string(points) + ";U;" + side + ";F"));
        packet->addRecord(new NDcsRecord("R=" + Packed(radii), true));
        packet->addRecord(new NDcsRecord("A=" + Packed(angles), true));
    }
    for (const std::string& line : TailLines())
        packet->addRecord(new NDcsRecord(line));
    return packet;
}

// The bytes a host sends for that job: FS, records, RS, CRC, GS.
inline std::string Frame(int points)
{
    return Packet(points)->ToFrame();
}

} // namespace DcsHostJob
