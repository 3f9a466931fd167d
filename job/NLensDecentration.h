#pragma once

#include <atomic>
#include <optional>

#include "NDoubleParam.h"
#include "NLogSource.h"
#include "NObserver.h"
#include "NUIDoubleParam.h"
#include "NUIListParam.h"

// Turns a lens's decentration entry (unsigned amounts with the directions In/Out
// and Up/Down) into the lens's signed blank-to-block offsets, and derives those
// offsets from the lens's DCS decentration labels. The horizontal sign depends on
// the side: In is +X on a right lens and -X on a left lens.
//
// Built and wired by its lens; the parameter pointers point into the lens and the
// frame and are not owned.
class NLensDecentration : public NObserver
{
public:
    // Ids of the direction lists.
    static constexpr int DIR_IN = 1;
    static constexpr int DIR_OUT = 2;
    static constexpr int DIR_UP = 1;
    static constexpr int DIR_DOWN = 2;

    NLensDecentration();
    NLensDecentration(const NLensDecentration&) = delete;
    NLensDecentration& operator=(const NLensDecentration&) = delete;
    ~NLensDecentration() override;

    // Recomputes and stores BlankToBlockX and BlankToBlockY from the entry,
    // whatever changed.
    void UpdateObserver(NObservable* subject, void* data) override;

    // BlankToBlockX from the single-vision labels (BCOCIN, FBOCIN) or the
    // progressive ones (BCSGIN, FBSGIN), the preferred pair first; BC - FB on a
    // right lens, FB - BC on a left one; cleared when no pair is complete. The
    // entry (InOut, XDir) takes the offset too, so that whatever notifies the
    // decentration later derives this offset again. Nothing changes while mDxGiven
    // is set. The double is not used.
    void SetBlankToBlockX(double, bool singleVision);
    // The same for BlankToBlockY with the UP labels (BC - FB on both sides), the
    // entry UpDown, YDir and mDyGiven.
    void SetBlankToBlockY(double, bool singleVision);
    // The entry of one axis from a field of the lens (FCOCIN or BCOCIN, FCOCUP or
    // BCOCUP): its size, In or Up unless it is negative. Nothing while the job's
    // labels gave that axis's offset: the lab's decentration stands.
    void FollowField(bool horizontal, double value);

    bool mIsRight;
    // The offset is decided: the label-based setters leave it alone.
    bool mDxGiven;
    bool mDyGiven;
    // From the lens forgetting its decentration for a new job until the tray has
    // decided the offsets from the job's labels: what loading the job changes
    // meanwhile (clearing, parsing, copying the traces) decides nothing.
    bool mAwaitingLabels = false;
    // The axis's offset came from the job's labels: the lens's own fields leave its
    // entry alone from then on, until the lens forgets the job's decentration; the
    // operator's entry still moves it. Read on the panel's threads as well.
    std::atomic<bool> mDxFromLabels{false};
    std::atomic<bool> mDyFromLabels{false};

    // The lens's values (and the frame's DBL), filled by the lens.
    NDoubleParam* mBlankToBlockX;
    NDoubleParam* mBlankToBlockY;
    NDoubleParam* mIPD;
    NDoubleParam* mNPD;
    NDoubleParam* mDBL;
    NDoubleParam* mOCHT;
    NDoubleParam* mSEGHT;
    NDoubleParam* mBCSGIN;
    NDoubleParam* mBCSGUP;
    NDoubleParam* mBCOCIN;
    NDoubleParam* mBCOCUP;
    NDoubleParam* mFBOCIN;
    NDoubleParam* mFBOCUP;
    NDoubleParam* mFBSGIN;
    NDoubleParam* mFBSGUP;

private:
    // first - second of a preferred pair of labels, or of the other pair when the
    // preferred first value is not valid; none when the pair taken is incomplete.
    static std::optional<double> FromLabels(const NDoubleParam* first, const NDoubleParam* second,
                                            const NDoubleParam* otherFirst, const NDoubleParam* otherSecond);
    // The entry of one axis set as one change, the amount and the first direction
    // (In, Up) or the second, then the offsets derived from the entry.
    void Enter(bool horizontal, double amount, bool first);
    // One axis from the labels' offset: entered and stored (one beyond the entry's
    // range too), or the offset cleared without one. towardFirst is the sign of an
    // offset toward In or Up.
    void TakeLabels(bool horizontal, std::optional<double> offset, double towardFirst);
    void LogLabelState() const;

    NLogSource mLogSource;
    // Set while Enter writes the entry: the decentration derives nothing from half
    // of it.
    std::atomic<bool> mWritingEntry{false};

public:
    NUIDoubleParam InOut;  // mm, unsigned
    NUIDoubleParam UpDown; // mm, unsigned
    NUIListParam XDir;     // In / Out
    NUIListParam YDir;     // Up / Down
};
