#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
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

// The blank-to-block offsets (mm) of the whole job's lenses that its frame centre
// gives when the job has no decentration labels: the optical centre at the pupil,
// IPD from the nose against DBL / 2 plus half the box width to the box centre
// (In, toward the nose, is +X on the right lens and -X on the left one), and at the
// OC height above the box's bottom.
struct FrameCentre
{
    double rightX, rightY, leftX, leftY;
};
inline FrameCentre FrameCentreOffsets(int points)
{
    std::vector<short> radii;
    std::vector<short> angles;
    Outline(points, radii, angles);
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
    for (std::size_t i = 0; i < radii.size(); ++i)
    {
        const double r = radii[i] / 100.0;
        const double a = static_cast<unsigned short>(angles[i]) / 100.0 * M_PI / 180.0;
        left = std::min(left, r * std::cos(a));
        right = std::max(right, r * std::cos(a));
        bottom = std::min(bottom, r * std::sin(a));
        top = std::max(top, r * std::sin(a));
    }
    const double dbl = 18.0;
    const double toBoxCentre = 0.5 * (right - left) + 0.5 * dbl;
    const double halfHeight = 0.5 * (top - bottom);
    return {toBoxCentre - 32.0, 22.0 - halfHeight, -(toBoxCentre - 31.5), 21.0 - halfHeight};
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

// The whole job under its own number, written as the lab host's job file, without the
// records of the dropped labels and of the labels the extra lines bring, which follow
// at the end.
inline void WriteVariant(const std::string& path, const std::string& number, const std::set<std::string>& dropped,
                         const std::vector<std::string>& extra)
{
    std::set<std::string> replaced = dropped;
    for (const std::string& line : extra)
        replaced.insert(line.substr(0, line.find('=')));
    replaced.insert("JOB");
    std::unique_ptr<NDcsPacket> whole = Packet(400);
    NDcsPacket job;
    job.addRecord(new NDcsRecord("JOB=" + number));
    for (std::size_t i = 0; i < whole->GetRecordCount(); ++i)
        if (replaced.count(whole->GetRecord(i)->GetLabel()->Get()) == 0)
            job.addRecord(whole->GetRecord(i)->PlainCopy());
    for (const std::string& line : extra)
        job.addRecord(new NDcsRecord(line));
    job.WritePacket(path, false);
}

// The bytes a host sends for that job: FS, records, RS, CRC, GS.
inline std::string Frame(int points)
{
    return Packet(points)->ToFrame();
}

} // namespace DcsHostJob
